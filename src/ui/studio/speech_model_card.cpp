// The speech model card: the download and its progress, bound to the model installer.
#include "ui/studio/speech_model_card.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "app/speech_model/model_installer.h"
#include "ui/binding.h"
#include "ui/icons/icons.h"
#include "ui/studio/studio_style.h"

namespace sayloom::ui {

SpeechModelCard::SpeechModelCard(AppModel& model, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("card"));
  ModelInstaller& installer = model.modelInstaller();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  lines->addWidget(makeHeading(tr("오프라인 대본을 위한 Whisper 모델"), this, 0));
  lines->addWidget(makeCaption(tr("처음 한 번 148 MB 다운로드 · 이후 기기에서 인식"), this));
  row->addLayout(lines, 1);
  auto* download =
      new QPushButton(Icons::icon(QStringLiteral("arrow.down.circle")), tr("모델 다운로드"), this);
  onClick(download, [&model] { model.downloadModel(); });
  row->addWidget(download);
  auto* progress = new QProgressBar(this);
  // A range of 0 to 1000 gives steps ten times finer than a percentage. For example, a fraction of
  // 0.4567 shows as 457.
  progress->setRange(0, 1000);
  progress->setAccessibleName(tr("모델 다운로드 진행률"));
  progress->setFixedWidth(160);
  row->addWidget(progress);
  auto* cancel = new QPushButton(tr("취소"), this);
  onClick(cancel, [&installer] { start(installer.cancel()); });
  row->addWidget(cancel);

  // While a download fraction exists, the download button is disabled and the bar and cancel
  // button are shown. Without one, both are hidden, download is enabled again and the bar is reset
  // to 0.
  follow(this, &installer, &ModelInstaller::downloadProgressChanged, [=, &installer] {
    const std::optional<double>& fraction = installer.downloadProgress();
    download->setEnabled(!fraction);
    progress->setVisible(fraction.has_value());
    cancel->setVisible(fraction.has_value());
    progress->setValue(qRound(fraction.value_or(0) * 1000));
  });
  // The whole card hides itself once the model is ready and reappears if it stops being ready.
  follow(this, &installer, &ModelInstaller::modelReadyChanged,
         [this, &installer] { setVisible(!installer.modelReady()); });
}

}  // namespace sayloom::ui
