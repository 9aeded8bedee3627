// The cloud card, bound to the cloud seam of the model.
#include "ui/studio/cloud_controls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "app/cloud/cloud_access.h"
#include "app/notes/note_library.h"
#include "app/recording/recording_session.h"
#include "ui/binding.h"
#include "ui/icons/icons.h"
#include "ui/shell/app_actions.h"
#include "ui/studio/choices.h"
#include "ui/studio/studio_style.h"
#include "ui/studio/view_bindings.h"

namespace sayloom::ui {

// The card holds two panes, signed out and signed in, and shows exactly one of them according to
// the cloud profile. The lambdas below hold `model`, `cloud` and `session` by reference, so those
// objects must live at least as long as this widget.
CloudControls::CloudControls(AppModel& model, AppActions& actions, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("card"));
  CloudAccess& cloud = model.cloud();
  RecordingSession& session = model.session();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  auto* header = new QHBoxLayout;
  layout->addLayout(header);
  auto* icon = new QLabel(this);
  icon->setPixmap(Icons::icon(QStringLiteral("cloud")).pixmap(16, 16));
  header->addWidget(icon);
  header->addWidget(makeHeading(tr("클라우드")), 1);

  // Signed out.
  auto* signedOut = new QWidget(this);
  auto* outLayout = new QHBoxLayout(signedOut);
  outLayout->setContentsMargins(0, 0, 0, 0);
  outLayout->addWidget(makeCaption(invitation(), signedOut), 1);
  auto* signIn = new QPushButton(signedOut);
  driveButton(signIn, actions.signIn());
  outLayout->addWidget(signIn);
  layout->addWidget(signedOut);

  // Signed in.
  auto* signedIn = new QWidget(this);
  auto* inLayout = new QGridLayout(signedIn);
  inLayout->setContentsMargins(0, 0, 0, 0);
  auto* workspace = new QComboBox(signedIn);
  bindWorkspaces(workspace, cloud);
  inLayout->addWidget(makeFieldLabel(tr("워크스페이스"), workspace, signedIn), 0, 0);
  inLayout->addWidget(workspace, 0, 1);
  auto* language = new QComboBox(signedIn);
  // Offers the cloud targets, which add "中文" to the live list, but reads and writes the session's
  // translation language. It is reread on `translationLanguageChanged`, so a change made elsewhere
  // shows up here too.
  bindChoice(
      language, choices::cloudTranslationLanguage(), &session, &RecordingSession::translationLanguageChanged,
      [&session] { return session.translationLanguage(); },
      [&session](const QString& value) { session.setTranslationLanguage(value); });
  inLayout->addWidget(makeFieldLabel(tr("번역 언어"), language, signedIn), 0, 2);
  inLayout->addWidget(language, 0, 3);
  auto* save = new QPushButton(tr("클라우드 저장"), signedIn);
  // The two buttons differ only in the flag passed to `syncSelected`: false here for a plain save,
  // true below for translate-and-save.
  onClick(save, [&model] { start(model.syncSelected(false)); });
  auto* translate = new QPushButton(tr("번역하고 저장"), signedIn);
  onClick(translate, [&model] { start(model.syncSelected(true)); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save);
  buttons->addWidget(translate);
  buttons->addStretch();
  // The buttons fill row 1 and the credits note fills row 2, each spanning all four grid columns
  // under the two label-and-picker pairs.
  inLayout->addLayout(buttons, 1, 0, 1, 4);
  inLayout->addWidget(makeCaption(creditsNote(), signedIn), 2, 0, 1, 4);
  // The picker columns, 1 and 3, take the spare width; the label columns keep their natural size.
  inLayout->setColumnStretch(1, 1);
  inLayout->setColumnStretch(3, 1);
  layout->addWidget(signedIn);

  // One of the two at a time (not a stack, which would be as tall as its tallest wrapped page).
  follow(this, &cloud, &CloudAccess::profileChanged, [signedOut, signedIn, &cloud] {
    // Both panes read the same optional profile, so one is always hidden while the other is shown:
    // no profile shows the sign-in pane.
    signedOut->setVisible(!cloud.profile());
    signedIn->setVisible(cloud.profile().has_value());
  });

  // A save needs a selected note, a chosen workspace and nothing else running.
  const auto refreshSave = [=, &model, &cloud] {
    // `chosen` is true only when `workspaceID` equals the id of a listed workspace. An id that is
    // left over from an earlier list counts as none: with workspaces "a" and "b" and a
    // `workspaceID` of "c", both buttons stay disabled.
    bool chosen = false;
    for (const CloudWorkspace& each : cloud.workspaces()) {
      chosen = chosen || QString::fromStdString(each.id) == cloud.workspaceID();
    }
    const bool ready = !model.busy() && chosen && model.library().selectedNote() != nullptr;
    save->setEnabled(ready);
    translate->setEnabled(ready);
  };
  // Each of the four inputs to `refreshSave` reruns it when it changes, so the buttons never lag
  // behind the busy state, the workspace list, the chosen workspace or the selected note.
  follow(this, &model, &AppModel::busyChanged, refreshSave);
  follow(this, &cloud, &CloudAccess::workspacesChanged, refreshSave);
  follow(this, &cloud, &CloudAccess::workspaceIDChanged, refreshSave);
  follow(this, &model.library(), &NoteLibrary::selectedNoteIDChanged, refreshSave);
}

}  // namespace sayloom::ui
