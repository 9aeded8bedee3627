/*
 * Builds the form for the selected preset and keeps it in step with PresetEditor. Each add* helper
 * creates one labelled control, connects its user signal to m_editor.binding(field).set and pushes
 * a closure into m_updaters; text fields go through a TextFieldLink instead. refresh runs on the
 * editor's three change signals and once at construction. It applies every updater and refreshes
 * each link, forcing the links when the preset id changed. It also shows the gradient controls
 * only for a non-Solid background and enables or disables every widget in m_editable. The check
 * box and angle spin box updaters block their signals, because toggled and valueChanged also fire
 * on programmatic changes and would write the value back.
 */
#include "ui/inspector/preset_inspector.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "app/presets/preset_editor.h"
#include "ui/inspector/gradient_editor.h"
#include "ui/inspector/hex_color_editor.h"
#include "ui/inspector/value_slider.h"

namespace sayloom::ui {

// Keeps a text field and one text of the selected preset in step. Typing edits the preset at once;
// until the edit is finished (Return, or leaving the field) the field keeps the text as typed even
// where the stored value is normalised (trimmed, lower-cased...), unless the stored value changes
// from elsewhere (undo, another preset). Finishing shows the stored value.
class TextFieldLink {
public:
  TextFieldLink(QLineEdit* field, std::function<QString()> read, std::function<void(const QString&)> write)
      : m_field(field), m_read(std::move(read)), m_write(std::move(write)) {
    // textEdited fires only for user edits, never for setText, so refresh replacing the text does
    // not write it back into the preset.
    QObject::connect(field, &QLineEdit::textEdited, field, [this](const QString& text) {
      m_writing = true;  // the edit refreshes the form before it returns
      m_write(text);
      m_writing = false;
      // Read after the write returns, so it holds the normalised value. In the language filter,
      // typing "EN" is read back as "en", and a later refresh that still finds "en" leaves "EN" in
      // the field.
      m_written = m_read();
    });
    QObject::connect(field, &QLineEdit::editingFinished, field, [this] {
      // Forgetting the last write makes the refresh below compare the field with the stored text
      // and show the stored one, so "EN" becomes "en".
      m_written.reset();
      refresh();
    });
  }

  // `force`: another preset is shown, whatever the field holds.
  void refresh(bool force = false) {
    const QString stored = m_read();
    // Skips while this link's own write is in progress and while the store still holds what that
    // write left. Any other stored value, such as one restored by undo, replaces the draft. With
    // force both checks are bypassed and the stored text is always shown.
    if (!force && (m_writing || m_written == stored)) {
      return;
    }
    m_written.reset();
    if (m_field->text() != stored) {
      m_field->setText(stored);
    }
  }

private:
  QLineEdit* m_field;
  std::function<QString()> m_read;
  std::function<void(const QString&)> m_write;
  bool m_writing = false;
  // What the preset held right after this field's last edit.
  std::optional<QString> m_written;
};

namespace {

QLabel* noteLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

PresetInspector::PresetInspector(PresetEditor& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
  auto* form = new QWidget();
  auto* layout = new QVBoxLayout(form);
  layout->setSpacing(14);
  layout->addWidget(buildHeader());

  auto* general = new QWidget(form);
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->setContentsMargins(0, 0, 0, 0);
  addTextField(
      generalLayout, tr("프리셋 이름"), [this] { return fromStd(m_editor.selectedPreset().Name); },
      [this](const QString& text) { m_editor.binding(&OverlayPreset::Name).set(text.toStdString()); });
  addToggle(generalLayout, tr("화면에 표시"), &OverlayPreset::IsEnabled);
  // refresh enables or disables the widgets in m_editable together. The advanced toggle and the
  // footer are not among them, so the advanced section can still be opened, though disabled, while
  // the preset is read-only.
  m_editable.push_back(general);
  layout->addWidget(general);

  layout->addWidget(buildBackground());
  layout->addWidget(buildCaption());

  m_advancedToggle = new QToolButton(form);
  m_advancedToggle->setText(advancedTitle());
  m_advancedToggle->setCheckable(true);
  m_advancedToggle->setAutoRaise(true);
  m_advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_advancedToggle->setArrowType(Qt::RightArrow);
  layout->addWidget(m_advancedToggle);
  // Built hidden with the toggle unchecked; from then on setAdvancedOpen changes the arrow, the
  // check state and the visibility together.
  m_advanced = buildAdvanced();
  m_advanced->setVisible(false);
  layout->addWidget(m_advanced);
  connect(m_advancedToggle, &QToolButton::toggled, this, &PresetInspector::setAdvancedOpen);

  layout->addWidget(noteLabel(footer(), form));
  layout->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(form);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  // Each of these runs refresh. The direct call below fills the controls before any signal arrives
  // and needs m_gradientControls, m_gradient and m_delete, which the build steps above have set.
  connect(&m_editor, &PresetEditor::presetsChanged, this, &PresetInspector::refresh);
  connect(&m_editor, &PresetEditor::selectedPresetIDChanged, this, &PresetInspector::refresh);
  connect(&m_editor, &PresetEditor::presetReadOnlyChanged, this, &PresetInspector::refresh);
  refresh();
}

QString PresetInspector::footer() {
  return tr("변경 내용은 자동으로 저장됩니다. %1로 되돌릴 수 있습니다.")
      .arg(QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
}

PresetInspector::~PresetInspector() {
  // Let a field that has focus finish its edit now, while the form is whole, rather than when the
  // closing window takes the focus away.
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
    // A focused QLineEdit emits editingFinished when it loses focus, so its TextFieldLink runs its
    // last refresh while the links and fields still exist.
    focused->clearFocus();
  }
}

QWidget* PresetInspector::buildHeader() {
  auto* header = new QWidget();
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(title(), header);
  QFont font = heading->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  font.setWeight(QFont::Bold);
  heading->setFont(font);
  layout->addWidget(heading, 1);

  auto* menuButton = new QToolButton(header);
  menuButton->setIcon(QIcon::fromTheme(QStringLiteral("view-more-symbolic")));
  // The icon theme may lack this icon; a text glyph keeps the button visible and clickable.
  if (menuButton->icon().isNull()) {
    menuButton->setText(QStringLiteral("⋯"));
  }
  menuButton->setAccessibleName(tr("프리셋 메뉴"));
  menuButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(menuButton);
  QAction* duplicate = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("복제"));
  // Kept as a member so refresh can disable delete while fewer than two presets exist.
  m_delete = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("삭제"));
  connect(duplicate, &QAction::triggered, this, [this] { m_editor.newPreset(true); });
  connect(m_delete, &QAction::triggered, this, [this] { m_editor.deletePreset(); });
  menuButton->setMenu(menu);
  layout->addWidget(menuButton);
  // Disabling this button for a read-only preset shuts off duplicate and delete together, whatever
  // m_delete's own state.
  m_editable.push_back(menuButton);
  return header;
}

QWidget* PresetInspector::buildBackground() {
  auto* box = new QGroupBox(tr("배경"));
  auto* layout = new QVBoxLayout(box);
  addColor(layout, tr("배경"), &OverlayPreset::BackgroundColor);
  addChoice(layout, tr("배경 모드"), &OverlayPreset::BackgroundMode,
            {{QStringLiteral("Solid"), tr("단색")},
             {QStringLiteral("Linear"), tr("선형")},
             {QStringLiteral("Radial"), tr("방사형")}});
  addSlider(layout, tr("배경 불투명도"), &OverlayPreset::BackgroundOpacity, QStringLiteral("%"), 100, 0, 100);

  m_gradientControls = new QWidget(box);
  auto* gradientLayout = new QVBoxLayout(m_gradientControls);
  gradientLayout->setContentsMargins(0, 0, 0, 0);
  ValueSlider* angle =
      addSlider(gradientLayout, tr("각도"), &OverlayPreset::GradientAngle, QStringLiteral("°"), 1, 0, 360);
  // A numeric field beside the angle slider; both write GradientAngle through the same binding.
  auto* angleField = new QSpinBox();
  angleField->setRange(0, 360);
  angleField->setSuffix(QStringLiteral("°"));
  // Without keyboard tracking, valueChanged fires when typing ends (Return or focus loss) or on
  // arrow steps. Typing "270" therefore makes one edit rather than three (2, 27, 270).
  angleField->setKeyboardTracking(false);
  angleField->setAccessibleName(tr("그라데이션 각도 숫자 입력"));
  angle->addTrailing(angleField);
  connect(angleField, &QSpinBox::valueChanged, this,
          [this](int degrees) { m_editor.binding(&OverlayPreset::GradientAngle).set(degrees); });
  m_updaters.push_back([angleField](const OverlayPreset& preset) {
    const QSignalBlocker blocker(angleField);
    // Rounded to the nearest degree for the integer field, so 44.6 shows as 45; the blocker keeps
    // setValue from writing 45 back into the preset.
    angleField->setValue(static_cast<int>(std::lround(preset.GradientAngle)));
  });
  // Not driven by m_updaters; refresh calls its own refresh after the updaters have run.
  m_gradient = new GradientEditor(m_editor, m_gradientControls);
  gradientLayout->addWidget(m_gradient);
  layout->addWidget(m_gradientControls);

  addSlider(layout, tr("표면 빛"), &OverlayPreset::GlassIntensity, QStringLiteral("%"), 100, 0, 100);
  m_editable.push_back(box);
  return box;
}

QWidget* PresetInspector::buildCaption() {
  auto* box = new QGroupBox(tr("자막"));
  auto* layout = new QVBoxLayout(box);
  addSlider(layout, tr("글자 크기"), &OverlayPreset::FontSize, QStringLiteral("pt"), 1, 14, 96);
  addChoice(layout, tr("정렬"), &OverlayPreset::Alignment,
            {{QStringLiteral("Left"), tr("왼쪽 정렬"), QStringLiteral("format-justify-left")},
             {QStringLiteral("Center"), tr("가운데 정렬"), QStringLiteral("format-justify-center")},
             {QStringLiteral("Right"), tr("오른쪽 정렬"), QStringLiteral("format-justify-right")}});
  addToggle(layout, tr("원문 표시"), &OverlayPreset::ShowOriginal);
  addToggle(layout, tr("번역 표시"), &OverlayPreset::ShowTranslations);
  addToggle(layout, tr("헤더 표시"), &OverlayPreset::ShowHeader);
  addColor(layout, tr("원문"), &OverlayPreset::ForegroundColor);
  addColor(layout, tr("번역"), &OverlayPreset::TranslationColor);
  m_editable.push_back(box);
  return box;
}

QWidget* PresetInspector::buildAdvanced() {
  auto* advanced = new QWidget();
  auto* layout = new QVBoxLayout(advanced);
  layout->setContentsMargins(0, 0, 0, 0);
  addTextField(
      layout, tr("글꼴 이름"), [this] { return fromStd(m_editor.selectedPreset().FontFamily); },
      [this](const QString& text) { m_editor.binding(&OverlayPreset::FontFamily).set(text.toStdString()); });
  layout->addWidget(
      noteLabel(tr("설치되지 않은 글꼴은 시스템 글꼴로 표시합니다. 원래 글꼴 이름은 유지됩니다."), advanced));
  addSlider(layout, tr("모서리"), &OverlayPreset::CornerRadius, QStringLiteral("pt"), 1, 0, 60);
  addSlider(layout, tr("안쪽 여백"), &OverlayPreset::Padding, QStringLiteral("pt"), 1, 4, 64);
  addColor(layout, tr("테두리"), &OverlayPreset::BorderColor);
  addTextField(
      layout, tr("번역 언어 필터 (en, ko)"),
      [this] { return languagesText(m_editor.selectedPreset().Languages); },
      [this](const QString& text) {
        m_editor.binding(&OverlayPreset::Languages).set(languagesFromText(text));
      });
  m_editable.push_back(advanced);
  return advanced;
}

QLineEdit* PresetInspector::addTextField(QVBoxLayout* layout, const QString& label,
                                         std::function<QString()> read,
                                         std::function<void(const QString&)> write) {
  auto* title = new QLabel(label);
  auto* field = new QLineEdit();
  title->setBuddy(field);
  field->setAccessibleName(label);
  layout->addWidget(title);
  layout->addWidget(field);
  // Stored for the inspector's lifetime, because the field's connections call back into the link
  // through its pointer.
  m_textLinks.push_back(std::make_unique<TextFieldLink>(field, std::move(read), std::move(write)));
  return field;
}

ValueSlider* PresetInspector::addSlider(QVBoxLayout* layout, const QString& label,
                                        double OverlayPreset::*field, const QString& unit, double factor,
                                        int minimum, int maximum) {
  auto* slider = new ValueSlider(label, {unit, factor, minimum, maximum});
  layout->addWidget(slider);
  connect(slider, &ValueSlider::valueEdited, this,
          [this, field](double value) { m_editor.binding(field).set(value); });
  m_updaters.push_back([slider, field](const OverlayPreset& preset) { slider->setValue(preset.*field); });
  return slider;
}

QCheckBox* PresetInspector::addToggle(QVBoxLayout* layout, const QString& label, bool OverlayPreset::*field) {
  auto* toggle = new QCheckBox(label);
  layout->addWidget(toggle);
  connect(toggle, &QCheckBox::toggled, this, [this, field](bool on) { m_editor.binding(field).set(on); });
  m_updaters.push_back([toggle, field](const OverlayPreset& preset) {
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(preset.*field);
  });
  return toggle;
}

HexColorEditor* PresetInspector::addColor(QVBoxLayout* layout, const QString& title,
                                          std::string OverlayPreset::*field) {
  auto* row = new QHBoxLayout();
  auto* editor = new HexColorEditor(title);
  auto* label = new QLabel(title);
  // The label's mnemonic focuses the hex text field rather than the colour well.
  label->setBuddy(editor->field());
  row->addWidget(label);
  row->addWidget(editor, 1);
  layout->addLayout(row);
  connect(editor, &HexColorEditor::colorTextEdited, this,
          [this, field](const QString& text) { m_editor.binding(field).set(text.toStdString()); });
  // setColorText ignores an unchanged non-empty text, so a refresh caused by another field's edit
  // leaves a draft typed in this hex field alone.
  m_updaters.push_back(
      [editor, field](const OverlayPreset& preset) { editor->setColorText(fromStd(preset.*field)); });
  return editor;
}

SegmentedChoice* PresetInspector::addChoice(QVBoxLayout* layout, const QString& label,
                                            std::string OverlayPreset::*field,
                                            std::vector<SegmentedChoice::Option> options) {
  auto* title = new QLabel(label);
  auto* choice = new SegmentedChoice(label, std::move(options));
  layout->addWidget(title);
  layout->addWidget(choice);
  connect(choice, &SegmentedChoice::chosen, this,
          [this, field](const QString& value) { m_editor.binding(field).set(value.toStdString()); });
  m_updaters.push_back(
      [choice, field](const OverlayPreset& preset) { choice->setCurrent(fromStd(preset.*field)); });
  return choice;
}

void PresetInspector::refresh() {
  const OverlayPreset& preset = m_editor.selectedPreset();
  // Compared before m_shownPresetId is overwritten: a different id means another preset is shown,
  // so the text links drop any draft of the previous one.
  const bool otherPreset = preset.Id != m_shownPresetId;
  m_shownPresetId = preset.Id;
  for (const auto& update : m_updaters) {
    update(preset);
  }
  for (const auto& link : m_textLinks) {
    link->refresh(otherPreset);
  }
  // Any mode other than "Solid" shows the angle and the stops; of the choices offered, that means
  // "Linear" and "Radial".
  m_gradientControls->setVisible(preset.BackgroundMode != "Solid");
  m_gradient->refresh();
  const bool editable = !m_editor.presetReadOnly();
  for (QWidget* widget : m_editable) {
    widget->setEnabled(editable);
  }
  // At least two presets are needed, so the last preset cannot be deleted from this menu.
  m_delete->setEnabled(m_editor.presets().size() >= 2);
}

bool PresetInspector::advancedOpen() const { return m_advancedToggle->isChecked(); }

void PresetInspector::setAdvancedOpen(bool open) {
  // Blocks toggled so that a call from outside does not run this method a second time through the
  // constructor's connection. When the call comes from that connection, the check state already
  // matches.
  const QSignalBlocker blocker(m_advancedToggle);
  m_advancedToggle->setChecked(open);
  m_advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  m_advanced->setVisible(open);
}

// For example, {"en", "ko"} becomes "en, ko", and an empty list gives an empty text.
QString PresetInspector::languagesText(const std::vector<std::string>& languages) {
  QStringList parts;
  for (const std::string& language : languages) {
    parts << fromStd(language);
  }
  return parts.join(QStringLiteral(", "));
}

std::vector<std::string> PresetInspector::languagesFromText(const QString& text) {
  std::vector<std::string> languages;
  // Every part is kept as typed, spaces and empty parts included: "en, ko" gives "en" and " ko",
  // and an empty field gives one empty string.
  for (const QString& part : text.split(QLatin1Char(','))) {
    languages.push_back(part.toStdString());
  }
  return languages;
}

}  // namespace sayloom::ui
