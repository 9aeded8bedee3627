// The preset editor: loading, edit groups with undo and redo, the preset commands, import and
// export, recorded window frames and the debounced save.
#include "app/presets/preset_editor.h"

#include <algorithm>

#include "app/app_status.h"
#include "app/error_text.h"
#include "core/atomic_file.h"
#include "core/native_error.h"
#include "core/preset_document.h"
#include "core/preset_import.h"
#include "platform/open_dialog.h"
#include "platform/save_dialog.h"

namespace sayloom {

namespace {

// Cap on the undo stack; once exceeded, the oldest snapshot is dropped.
constexpr std::size_t maxUndoSnapshots = 50;
// The number of gradient stops stays between these two bounds through the can-add and can-remove
// checks.
constexpr std::size_t minGradientStops = 2;
constexpr std::size_t maxGradientStops = 8;

std::filesystem::path pathOf(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace

PresetEditor::PresetEditor(std::filesystem::path root, AppStatus& status, platform::OpenDialog* openDialog,
                           platform::SaveDialog* saveDialog, QObject* parent)
    : QObject(parent),
      m_root(std::move(root)),
      m_status(status),
      m_openDialog(openDialog),
      m_saveDialog(saveDialog),
      m_store(m_root) {
  // Single-shot, so every scheduleSave restarts one countdown and the save runs m_saveDelay after
  // the last change.
  m_saveTimer.setSingleShot(true);
  connect(&m_saveTimer, &QTimer::timeout, this, &PresetEditor::onSaveTimer);
}

// --- fields -------------------------------------------------------------------------------------

void PresetEditor::setPresets(std::vector<OverlayPreset> presets) {
  // Emits every time, even when the new list equals the old one.
  m_presets = std::move(presets);
  emit presetsChanged();
}

void PresetEditor::setSelectedPresetID(const QString& id) {
  if (m_selectedPresetID != id) {
    m_selectedPresetID = id;
    emit selectedPresetIDChanged();
  }
}

void PresetEditor::setPresetReadOnly(bool readOnly) {
  if (m_presetReadOnly != readOnly) {
    m_presetReadOnly = readOnly;
    emit presetReadOnlyChanged();
  }
}

OverlayPreset* PresetEditor::findPreset(const QString& id) {
  const std::string key = id.toStdString();
  auto it =
      std::find_if(m_presets.begin(), m_presets.end(), [&](const OverlayPreset& p) { return p.Id == key; });
  // The pointer points into m_presets and is invalidated when the list is replaced or resized.
  return it == m_presets.end() ? nullptr : &*it;
}

const OverlayPreset& PresetEditor::selectedPreset() const {
  const OverlayPreset* preset = const_cast<PresetEditor*>(this)->findPreset(m_selectedPresetID);
  // Falls back to the first preset when the selected Id matches none, so the list must not be
  // empty.
  return preset != nullptr ? *preset : m_presets.front();
}

bool PresetEditor::savePending() const {
  // A save is pending while the debounce countdown runs or a started save has not ended.
  return m_saveTimer.isActive() || (m_saveTask && !m_saveTask->ended());
}

// --- start-up -----------------------------------------------------------------------------------

QCoro::Task<bool> PresetEditor::loadPresets() {
  PresetStore* store = &m_store;
  auto loadPresets = [store] { return store->load(); };
  std::optional<PresetStore::LoadResult> loaded =
      co_await m_status.attempt(m_worker.run(std::move(loadPresets)));
  // With no value from attempt the load failed; m_presetsLoaded stays false, so saveSettings never
  // writes over the file with the list held before loading.
  if (!loaded) {
    co_return false;
  }
  setPresets(std::move(loaded->presets));
  m_presetsLoaded = true;
  if (loaded->warning) {
    m_status.warn(warningText(*loaded->warning));
  }
  setPresetReadOnly(loaded->readOnly);
  setSelectedPresetID(QString::fromStdString(m_presets.front().Id));
  co_return true;
}

QCoro::Task<void> PresetEditor::loadLayouts() {
  auto readLayouts = [root = m_root] { return LayoutFile::read(root); };
  m_layouts = co_await m_worker.run(std::move(readLayouts));
  // Layouts are written only after this flag is set, for the same reason as the presets.
  m_layoutsLoaded = true;
}

// --- edit groups, undo and redo -----------------------------------------------------------------

void PresetEditor::beginEdit() {
  // Only the first change of a group takes the baseline. Later changes reuse it, so the whole
  // group undoes in one step.
  if (!m_editBaseline) {
    m_editBaseline = m_presets;
  }
  // Any new edit drops the redo history.
  m_redoStack.clear();
}

void PresetEditor::commitEdit() {
  // A group that ended where it began pushes nothing.
  if (m_editBaseline && *m_editBaseline != m_presets) {
    m_undoStack.push_back(std::move(*m_editBaseline));
    if (m_undoStack.size() > maxUndoSnapshots) {
      m_undoStack.erase(m_undoStack.begin());
    }
  }
  m_editBaseline.reset();
}

void PresetEditor::normalizeSelection() {
  // After undo or redo the selected Id may be absent from the restored list.
  if (findPreset(m_selectedPresetID) == nullptr) {
    setSelectedPresetID(QString::fromStdString(m_presets.front().Id));
  }
}

// Makes the newest snapshot of `from` current and keeps the current list on `to`.
void PresetEditor::restore(std::vector<std::vector<OverlayPreset>>& from,
                           std::vector<std::vector<OverlayPreset>>& to) {
  std::vector<OverlayPreset> snapshot = std::move(from.back());
  from.pop_back();
  to.push_back(m_presets);
  // Only the undo stack is trimmed to the cap.
  if (to.size() > maxUndoSnapshots && &to == &m_undoStack) {
    to.erase(to.begin());
  }
  setPresets(std::move(snapshot));
  normalizeSelection();
  // Undo and redo are saved like any other edit.
  scheduleSave();
}

void PresetEditor::undo() {
  // An open group is committed first, so undo reverts the edits made since the last save timer.
  // Example: two colour changes and then undo restore the colour from before both.
  commitEdit();
  if (!m_undoStack.empty()) {
    restore(m_undoStack, m_redoStack);
  }
}

void PresetEditor::redo() {
  if (!m_redoStack.empty()) {
    restore(m_redoStack, m_undoStack);
  }
}

// --- commands -----------------------------------------------------------------------------------

void PresetEditor::editSelectedPreset(const std::function<void(OverlayPreset&)>& change) {
  if (m_presetReadOnly) {
    return;
  }
  OverlayPreset* preset = findPreset(m_selectedPresetID);
  if (preset == nullptr) {
    return;
  }
  beginEdit();
  change(*preset);
  // Each change passes through the preset's own normalize before listeners hear of it.
  preset->normalize();
  emit presetsChanged();
  scheduleSave();
}

void PresetEditor::newPreset(bool duplicate) {
  // Refused at PresetDocument::maxPresets presets or while read-only, before any edit group opens.
  if (m_presets.size() >= PresetDocument::maxPresets || m_presetReadOnly) {
    return;
  }
  beginEdit();
  // The name it is given is the user's from now on, in the language the user had then.
  OverlayPreset preset;
  if (duplicate) {
    const QString name = QString::fromStdString(selectedPreset().Name);
    // The copy's name comes from the copyName text with the original's name filled in.
    preset = selectedPreset().duplicate(messageText(presetDefaults::copyName, {name}).toStdString());
  } else {
    preset.Name = messageText(presetDefaults::name).toStdString();
  }
  preset.normalize();
  // The Id is read before the preset is moved into the list.
  const QString id = QString::fromStdString(preset.Id);
  std::vector<OverlayPreset> presets = m_presets;
  presets.push_back(std::move(preset));
  setPresets(std::move(presets));
  setSelectedPresetID(id);
  scheduleSave();
}

void PresetEditor::deletePreset() {
  // At least two presets are needed, so one always remains.
  if (m_presets.size() < 2 || m_presetReadOnly) {
    return;
  }
  const std::string id = m_selectedPresetID.toStdString();
  std::vector<OverlayPreset> presets = m_presets;
  std::erase_if(presets, [&](const OverlayPreset& p) { return p.Id == id; });
  if (presets.empty()) {
    return;  // the list is never left empty
  }
  // The group opens only after every refusal is past, so a refused delete records nothing.
  beginEdit();
  setPresets(std::move(presets));
  // The selection moves to the first remaining preset.
  setSelectedPresetID(QString::fromStdString(m_presets.front().Id));
  scheduleSave();
}

bool PresetEditor::canAddGradientStop() const {
  return !m_presetReadOnly && selectedPreset().GradientStops.size() < maxGradientStops;
}

bool PresetEditor::canRemoveGradientStop() const {
  return !m_presetReadOnly && selectedPreset().GradientStops.size() > minGradientStops;
}

void PresetEditor::addGradientStop() {
  // Checked here too, so a refused add or remove opens no edit group.
  if (!canAddGradientStop()) {
    return;
  }
  editSelectedPreset([](OverlayPreset& preset) { preset.GradientStops.push_back({"#8000B8A9", 0.5}); });
}

void PresetEditor::removeGradientStop(std::size_t index) {
  // An index out of range is ignored.
  if (!canRemoveGradientStop() || index >= selectedPreset().GradientStops.size()) {
    return;
  }
  editSelectedPreset([index](OverlayPreset& preset) {
    preset.GradientStops.erase(preset.GradientStops.begin() + static_cast<std::ptrdiff_t>(index));
  });
}

QCoro::Task<void> PresetEditor::importPresets() {
  if (m_openDialog == nullptr) {
    co_return;
  }
  const std::optional<QString> chosen = m_openDialog->askOpenPath(QStringLiteral("JSON (*.json)"));
  // A cancelled or empty choice does nothing.
  if (!chosen || chosen->isEmpty()) {
    co_return;
  }
  auto read = [path = pathOf(*chosen)] { return preset_import::read(path); };
  std::optional<std::vector<OverlayPreset>> imported =
      co_await m_status.attempt(runInBackground(std::move(read)));
  if (!imported) {
    co_return;
  }
  std::vector<OverlayPreset> presets;
  try {
    presets = preset_import::withCopies(m_presets, *imported);
  } catch (...) {
    // A failure while combining is shown as a warning, and the list stays as it was.
    m_status.warnCurrentException();
    co_return;
  }

  beginEdit();
  // The entry at the old list's length is selected: the first one after the existing presets.
  const QString first = QString::fromStdString(presets[m_presets.size()].Id);
  setPresets(std::move(presets));
  setSelectedPresetID(first);
  scheduleSave();
  m_status.setStatus(messageText(messages::presetsImported));
}

QCoro::Task<void> PresetEditor::exportPresets() {
  if (m_saveDialog == nullptr) {
    co_return;
  }
  const std::optional<QString> chosen =
      m_saveDialog->askSavePath(QStringLiteral("Sayloom-presets.json"), QStringLiteral("JSON (*.json)"));
  if (!chosen || chosen->isEmpty()) {
    co_return;
  }
  // The document is built on the main thread before the background write, so edits made during the
  // write do not reach the file.
  auto write = [document = PresetDocument(m_presets).toJson(), path = pathOf(*chosen)] {
    AtomicFile::write(document, path);
  };
  co_await m_status.attempt(runInBackground(std::move(write)));
}

void PresetEditor::recordLayout(const QString& presetID, const Rect& frame,
                                const std::vector<ScreenInfo>& screens,
                                std::optional<std::size_t> mainScreen) {
  // presetsChanged is emitted only when recordLayout reports that the presets changed; the save is
  // scheduled either way, because the layout map is saved with them.
  if (sayloom::recordLayout(m_layouts, m_presets, presetID.toStdString(), frame, screens, mainScreen)) {
    emit presetsChanged();
  }
  scheduleSave();
}

// --- saving -------------------------------------------------------------------------------------

void PresetEditor::scheduleSave() {
  // Restarting the timer drops the save scheduled before.
  m_saveTimer.start(m_saveDelay);
}

void PresetEditor::onSaveTimer() {
  // The timer also ends the edit group, so changes within one debounce window become one undo
  // step.
  commitEdit();
  TaskHandle handle;
  // The handle is kept so savePending and saveAtShutdown can see the save and wait for it.
  handle.attach(runScheduledSave());
  m_saveTask = handle;
}

QCoro::Task<void> PresetEditor::runScheduledSave() { co_await m_status.attempt(saveSettings()); }

QCoro::Task<void> PresetEditor::saveAtShutdown() {
  // Any pending countdown is cancelled. After a running save ends, one more save writes the state
  // as it is now, including changes made during that save.
  m_saveTimer.stop();
  if (m_saveTask) {
    const TaskHandle running = *m_saveTask;
    co_await running.waitForEnd();
  }
  co_await m_status.attempt(saveSettings());
}

QCoro::Task<void> PresetEditor::saveSettings() {
  // Presets that never loaded or are read-only are not written.
  if (m_presetsLoaded && !m_presetReadOnly) {
    PresetStore* store = &m_store;
    // The lambda holds its own copy of the list, so the worker writes that snapshot while editing
    // goes on.
    auto save = [store, presets = m_presets] { store->save(presets); };
    co_await m_worker.run(std::move(save));
  }
  if (m_layoutsLoaded) {
    auto writeLayouts = [layouts = m_layouts, root = m_root] { LayoutFile::write(layouts, root); };
    co_await m_worker.run(std::move(writeLayouts));
  }
}

}  // namespace sayloom
