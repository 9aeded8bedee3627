// Making the recording parts and wiring them to one another.
#include "app/recording_parts.h"

#include "app/app_services.h"
#include "app/app_status.h"
#include "app/cloud/cloud_access.h"
#include "app/error_text.h"
#include "app/export/note_exporter.h"
#include "app/notes/note_library.h"
#include "app/recognition/graphics_devices.h"
#include "app/recognition/interim_captions.h"
#include "app/recognition/recognition_queue.h"
#include "app/recognition/whisper_recognition_service.h"
#include "app/recording/recording_session.h"
#include "app/settings/user_settings.h"
#include "app/speech_model/model_installer.h"

namespace sayloom {

RecordingParts::RecordingParts(AppServices& services, const std::filesystem::path& root) {
  m_status = std::make_unique<AppStatus>();
  // A null store or cloud in `services` is replaced here, so every later part takes a plain
  // reference; `services` is left holding moved-from, null pointers.
  m_settingsStore =
      services.settings ? std::move(services.settings) : std::make_unique<platform::MemorySettingsStore>();
  m_settings = std::make_unique<UserSettings>(*m_settingsStore);
  m_cloud = services.cloud ? std::move(services.cloud) : std::make_unique<LocalOnlyCloud>();
  m_library = std::make_unique<NoteLibrary>(root, *m_status);
  m_recognizer = std::make_unique<WhisperRecognitionService>(services.recognition);
  // The callback holds a raw pointer to the status and relies on m_status being declared first, so
  // it is destroyed after the recognizer that keeps the callback.
  m_recognizer->onResidentEngineGivenUp(
      [status = m_status.get()] { status->setStatus(messageText(messages::residentEngineGivenUp)); });
  m_graphicsDevices = std::make_unique<GraphicsDevices>(*m_recognizer, *m_settings);
  m_modelInstaller = std::make_unique<ModelInstaller>(services.download, *m_recognizer, *m_status);
  m_recognition = std::make_unique<RecognitionQueue>(*m_library, *m_modelInstaller, *m_settings,
                                                     *m_recognizer, *m_status);
  m_session = std::make_unique<RecordingSession>(
      RecordingSession::Parts{*m_library, *m_recognition, *m_modelInstaller, *m_cloud, *m_status},
      services.makeCapture, services.sleepWatcher.get(), services.displayList.get());
  m_interim = std::make_unique<InterimCaptions>(*m_recognizer);
  // Starts interim captions when a recording runs and the setting is on, and stops them otherwise.
  // A start while they already run is skipped, so repeated signals do not restart them. m_interim
  // is the receiver context, so these connections end when it is destroyed.
  const auto paceInterim = [this] {
    if (m_session->recording() && m_settings->interimCaptions()) {
      if (!m_interim->running()) {
        // The chunk source captures a pointer to the session, not `this`; with no active note the
        // id passed is an empty string.
        m_interim->start([session = m_session.get()] { return session->openChunk(); },
                         m_session->activeNoteID().value_or(QString()).toStdString(),
                         m_session->language().toStdString(), m_settings->cpuOnly());
      }
    } else {
      m_interim->stop();
    }
  };
  QObject::connect(m_session.get(), &RecordingSession::recordingChanged, m_interim.get(), paceInterim);
  QObject::connect(m_settings.get(), &UserSettings::interimCaptionsChanged, m_interim.get(), paceInterim);
  // Only the chunk index reaches finalArrived; the recognized text is dropped here.
  QObject::connect(
      m_recognition.get(), &RecognitionQueue::chunkRecognized, m_interim.get(),
      [interim = m_interim.get()](const QString&, std::int64_t index) { interim->finalArrived(index); });
  // The last chunks' lines stay after the stop until their final entries are in.
  QObject::connect(m_recognition.get(), &RecognitionQueue::drained, m_interim.get(), [this] {
    if (!m_session->recording()) {
      m_interim->clear();
    }
  });
  m_exporter = std::make_unique<NoteExporter>(*m_library, *m_session, *m_status, services.saveDialog.get());
}

// Defined here, where every part's type is complete. Members are destroyed in reverse order,
// exporter first and status last, so each part goes before the parts it uses.
RecordingParts::~RecordingParts() = default;

bool RecordingParts::busy() const {
  return m_session->recording() || m_status->working() || m_recognition->recognizing();
}

QCoro::Task<void> RecordingParts::stopAndClose() {
  // Waits for any running command, then stops the session before closing interim captions and,
  // last, the queue that the session feeds.
  co_await m_status->idle();
  co_await m_session->stop();
  co_await m_interim->close();
  co_await m_recognition->close();
}

}  // namespace sayloom
