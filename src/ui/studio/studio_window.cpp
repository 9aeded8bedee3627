// The studio window: layout, application commands, toolbar, status line and warnings.
#include "ui/studio/studio_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "app/app_model.h"
#include "app/app_status.h"
#include "ui/binding.h"
#include "ui/shell/app_actions.h"
#include "ui/studio/detail_column.h"
#include "ui/studio/sidebar.h"
#include "ui/studio/studio_style.h"

namespace sayloom::ui {

// The callback may be empty; closeEvent checks it before calling it, and an empty one means
// closing the window quits.
StudioWindow::StudioWindow(AppModel& model, AppActions& actions, std::function<bool()> keepsRunningWhenClosed,
                           QWidget* parent)
    : QMainWindow(parent),
      m_model(model),
      m_actions(actions),
      m_keepsRunningWhenClosed(std::move(keepsRunningWhenClosed)) {
  setObjectName(QStringLiteral("studio"));
  setWindowTitle(QStringLiteral("Sayloom · Studio"));
  setMinimumSize(minimumContentSize);
  // Without a screen the default size is used as it is; otherwise it is fitted to the screen's
  // free area, so a free 1280×800 gives 1264×752.
  resize(screen() != nullptr ? fittedSize(screen()->availableGeometry().size()) : defaultSize);
  setStyleSheet(studioStyleSheet());

  m_splitter = new QSplitter(Qt::Horizontal, this);
  m_splitter->setChildrenCollapsible(false);
  m_sidebar = new Sidebar(model, actions, m_splitter);
  m_detail = new DetailColumn(model, actions, m_splitter);
  m_splitter->addWidget(m_sidebar);
  m_splitter->addWidget(m_detail);
  // With stretch 0 for the sidebar and 1 for the detail column, only the detail column widens when
  // the window grows. The starting sizes of 240 and 1080 add up to the default width of 1320.
  m_splitter->setStretchFactor(0, 0);
  m_splitter->setStretchFactor(1, 1);
  m_splitter->setSizes({240, 1080});
  setCentralWidget(m_splitter);
  // Choosing a section in the sidebar switches the detail column to that section.
  connect(m_sidebar, &Sidebar::sectionChanged, m_detail, &DetailColumn::showSection);

  // buildMenus sets m_undo and m_redo, which eventFilter dereferences, so both builds run before
  // the application-wide filter is installed at the end.
  buildMenus();
  buildToolBar();

  auto* statusLine = new QLabel(this);
  statusLine->setAccessibleDescription(tr("상태"));
  // Stretch 1 lets the status text take the whole width of the status bar.
  statusBar()->addWidget(statusLine, 1);
  follow(statusLine, &model.appStatus(), &AppStatus::statusChanged,
         [statusLine, &model] { statusLine->setText(model.appStatus().status()); });
  follow(this, &model.appStatus(), &AppStatus::warningChanged, [this] { showWarning(); });

  // Ctrl+Z and Ctrl+Shift+Z undo preset edits even while a text field has the focus.
  qApp->installEventFilter(this);
}

void StudioWindow::buildMenus() {
  AppModel& model = m_model;

  QMenu* app = menuBar()->addMenu(QStringLiteral("Sayloom"));
  app->addAction(m_actions.record());
  app->addSeparator();
  app->addAction(m_actions.openDataFolder());
  app->addAction(m_actions.signIn());
  app->addAction(m_actions.settings());
  app->addSeparator();
  app->addAction(m_actions.quit());

  QMenu* edit = menuBar()->addMenu(tr("편집"));
  m_undo = edit->addAction(tr("실행 취소"));
  m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  // Undo and redo call the model directly, and eventFilter compares key presses with these two
  // shortcuts.
  onTrigger(m_undo, [&model] { model.undo(); });
  m_redo = edit->addAction(tr("다시 실행"));
  m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  onTrigger(m_redo, [&model] { model.redo(); });

  QMenu* overlay = menuBar()->addMenu(tr("오버레이"));
  overlay->addAction(m_actions.hideOverlays());
  overlay->addAction(m_actions.editOverlays());
  overlay->addAction(m_actions.recoverOverlays());
}

void StudioWindow::buildToolBar() {
  QToolBar* bar = addToolBar(tr("도구"));
  bar->setObjectName(QStringLiteral("toolbar"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* spacer = new QWidget(bar);
  // The expanding spacer pushes every action added after it to the right end of the toolbar.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);

  // A tool button shows an action's short text (its icon text).
  bar->addAction(m_actions.hideOverlays());
  bar->addAction(m_actions.settings());
}

QSize StudioWindow::fittedSize(const QSize& available) {
  // Room for the title bar and borders the window manager adds around the content.
  constexpr QSize frame{16, 48};
  // The frame is taken off the free area, the result is capped at the default size and then raised
  // to the minimum. A free 1024×700 gives 1008×652 and then 1060×690, so the minimum wins even on
  // a screen too small for it.
  return defaultSize.boundedTo(available - frame).expandedTo(minimumContentSize);
}

void StudioWindow::showWarning() {
  AppStatus& status = m_model.appStatus();
  if (!status.warning()) {
    if (m_warningBox != nullptr) {
      // Closing rejects the dialog, so its finished handler clears the pointer, and
      // WA_DeleteOnClose then deletes the box.
      m_warningBox->close();
    }
    return;
  }
  // One alert at a time; a newer warning replaces the text of the one on screen.
  if (m_warningBox == nullptr) {
    m_warningBox =
        new QMessageBox(QMessageBox::Warning, warningTitle(), QString(), QMessageBox::NoButton, this);
    m_warningBox->setAttribute(Qt::WA_DeleteOnClose);
    m_warningBox->addButton(tr("확인"), QMessageBox::AcceptRole);
    // The pointer is cleared before the warning is reset, because resetting can reenter
    // showWarning through warningChanged, and that call must find no box left to close.
    connect(m_warningBox, &QMessageBox::finished, this, [this] {
      m_warningBox = nullptr;
      m_model.appStatus().setWarning(std::nullopt);
    });
    // Window-modal means the box blocks only this window, and open() returns at once instead of
    // running a nested event loop as exec() would.
    m_warningBox->setWindowModality(Qt::WindowModal);
  }
  m_warningBox->setText(*status.warning());
  m_warningBox->open();
}

void StudioWindow::closeEvent(QCloseEvent* event) {
  if (m_keepsRunningWhenClosed && m_keepsRunningWhenClosed()) {
    event->accept();
    return;
  }
  // Without a way back in, closing the window quits, after the orderly shutdown.
  event->ignore();
  m_actions.quit()->trigger();
}

bool StudioWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The key combination is turned into a key sequence so that it can be compared with the
    // single-chord shortcuts set in buildMenus.
    const QKeySequence pressed(key->keyCombination());
    // Only widgets inside this window are affected; the warning box and other top-level windows
    // are their own window() and keep their normal key handling.
    if (widget != nullptr && widget->window() == this &&
        (pressed == m_undo->shortcut() || pressed == m_redo->shortcut())) {
      // Not overridden: the key goes to the window's undo or redo command, not the field's own.
      event->ignore();
      // Returning true keeps the event from the focused widget, and because the ShortcutOverride
      // stays ignored, Qt goes on to match the window's shortcut.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace sayloom::ui
