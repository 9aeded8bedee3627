// The transcript pane: the selected note's entries, its empty state and the note's commands.
#include "ui/studio/transcript_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/app_model.h"
#include "app/app_status.h"
#include "app/cloud/cloud_access.h"
#include "app/error_text.h"
#include "app/export/note_exporter.h"
#include "app/notes/note_library.h"
#include "app/playback/note_player.h"
#include "app/recognition/interim_captions.h"
#include "app/recognition/recognition_queue.h"
#include "app/recording/recording_session.h"
#include "core/export_formats.h"
#include "ui/binding.h"
#include "ui/icons/icons.h"
#include "ui/playback/player_bar.h"
#include "ui/studio/studio_style.h"
#include "ui/studio/view_bindings.h"

namespace sayloom::ui {

namespace {

// Appends one entry as its own paragraph: the start time, the text and, when present, the
// translation on a second line.
void appendEntry(QTextCursor& cursor, const TranscriptEntry& entry) {
  QTextBlockFormat paragraph;
  paragraph.setBottomMargin(10);
  // After clear() the document holds one empty block with the cursor at its start. The first entry
  // reuses that block, so entry i lands in block i, which is the numbering highlightPlayHead
  // relies on.
  if (cursor.atStart()) {
    cursor.setBlockFormat(paragraph);
  } else {
    cursor.insertBlock(paragraph);
  }
  // The start time is a link that moves the play head there.
  QString html =
      QStringLiteral(
          "<a href=\"seek:%3\" style=\"color:#7a8291; text-decoration:none\">%1</a>&nbsp;&nbsp;"
          "<span>%2</span>")
          .arg(NoteExporter::duration(static_cast<double>(entry.startTimeMs) / 1000.0),
               QString::fromStdString(entry.text).toHtmlEscaped(), QString::number(entry.startTimeMs));
  if (!entry.translation.empty()) {
    html += QStringLiteral("<br><span style=\"color:#138a7e\">%1</span>")
                .arg(QString::fromStdString(entry.translation).toHtmlEscaped());
  }
  // The arguments fill %1, %2 and %3 in order, so an entry at 65000 ms gets the link seek:65000
  // and the duration text for 65.0 seconds. The text and translation are HTML-escaped so that they
  // show as written, not as markup.
  cursor.insertHtml(html);
  // Inserted text may bring its own paragraph format; the spacing between entries stays.
  cursor.setBlockFormat(paragraph);
}

// Calls `refresh` now, when another note is selected, when the notes are listed anew and when the
// selected note itself changes (a change of any other note does not concern the pane).
template <typename Refresh>
void followSelectedNote(QObject* control, NoteLibrary& library, Refresh refresh) {
  QObject::connect(&library, &NoteLibrary::selectedNoteIDChanged, control, refresh);
  // noteChanged fires for every note, and the id check keeps edits to other notes from refreshing
  // the pane.
  QObject::connect(&library, &NoteLibrary::noteChanged, control, [&library, refresh](const QString& id) {
    if (library.selectedNoteID() == id) {
      refresh();
    }
  });
  follow(control, &library, &NoteLibrary::notesChanged, refresh);
}

}  // namespace

TranscriptPane::TranscriptPane(AppModel& model, QWidget* parent) : QFrame(parent), m_model(model) {
  setObjectName(QStringLiteral("card"));
  NoteLibrary& library = model.library();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);

  auto* header = new QHBoxLayout;
  layout->addLayout(header);
  header->addWidget(makeHeading(tr("대본")));
  auto* noteTitle = makeCaption(QString(), this);
  noteTitle->setWordWrap(false);
  noteTitle->setMinimumWidth(40);
  // The Ignored horizontal policy lets a long title be cut off instead of widening the header, and
  // 40 pixels stay as its floor.
  noteTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  followSelectedNote(noteTitle, library, [noteTitle, &library] {
    const NativeNote* note = library.selectedNote();
    noteTitle->setText(note != nullptr ? QString::fromStdString(note->title) : QString());
  });
  header->addWidget(noteTitle, 1);

  // The web application's page of a note linked to the cloud.
  auto* web = new QPushButton(Icons::icon(QStringLiteral("globe")), tr("웹 회의록"), this);
  onClick(web, [&model] { model.cloud().openWebNote(); });
  header->addWidget(web);

  auto* recover =
      new QPushButton(Icons::icon(QStringLiteral("arrow.clockwise")), tr("저장 오디오에서 대본 복구"), this);
  onClick(recover, [&model] { start(model.recoverSelected()); });
  header->addWidget(recover);

  auto* exportButton = new QToolButton(this);
  exportButton->setText(tr("내보내기"));
  exportButton->setIcon(Icons::icon(QStringLiteral("square.and.arrow.up")));
  exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  m_exportMenu = new QMenu(exportButton);
  // Each export format gets one menu action, and each lambda keeps its own copy of the format
  // value.
  for (const ExportFormatDescription& format : exportFormats()) {
    onTrigger(m_exportMenu->addAction(messageText(format.menuText)),
              [&model, format = format.format] { start(model.exportNote(format)); });
  }
  exportButton->setMenu(m_exportMenu);
  header->addWidget(exportButton);

  // The commands need a note; recovery waits while a recording, export or recognition runs.
  const auto refreshCommands = [=, &library, &model] {
    const NativeNote* note = library.selectedNote();
    exportButton->setEnabled(note != nullptr);
    recover->setEnabled(note != nullptr && !model.busy());
    // The web button appears only when the note has both a workspace id and a cloud note id.
    web->setVisible(note != nullptr && note->workspaceId && note->cloudNoteId);
  };
  follow(this, &model, &AppModel::busyChanged, refreshCommands);
  followSelectedNote(this, library, refreshCommands);

  // The player of the selected saved note, above its transcript.
  m_player = new PlayerBar(model.player(), this, this);
  layout->addWidget(m_player);

  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack, 1);

  auto* empty = new QWidget(m_stack);
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->addStretch();
  m_emptyTitle = makeHeading(QString(), empty, 2);
  m_emptyTitle->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(m_emptyTitle);
  auto* hint = makeCaption(emptyHint(), empty);
  hint->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(hint);
  emptyLayout->addStretch();
  m_stack->addWidget(empty);
  // The empty state's title follows the recording flag, whatever note is selected.
  follow(m_emptyTitle, &model.session(), &RecordingSession::recordingChanged, [this] {
    m_emptyTitle->setText(m_model.session().recording() ? listeningTitle() : waitingTitle());
  });

  m_entries = new QTextBrowser(m_stack);
  m_entries->setAccessibleName(tr("대본"));
  // With link opening off, a click on a time never navigates the browser; the anchorClicked
  // handler below deals with it instead.
  m_entries->setOpenLinks(false);
  m_entries->setFrameShape(QFrame::NoFrame);
  m_stack->addWidget(m_entries);
  connect(m_entries, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // A seek:65000 link has the path 65000, read as milliseconds. Clicks do nothing while
    // player.available() is false.
    if (link.scheme() == QLatin1String("seek") && m_model.player().available()) {
      m_model.player().seek(link.path().toLongLong());
      m_model.player().play();
    }
  });
  // A new position and a new note in the player can both move the highlight, so both recompute it.
  connect(&model.player(), &NotePlayer::positionChanged, this, [this] { highlightPlayHead(); });
  connect(&model.player(), &NotePlayer::noteChanged, this, [this] { highlightPlayHead(); });

  m_live = makeCaption(QString(), this);
  m_live->setAccessibleName(liveLineName());
  m_live->setTextFormat(Qt::RichText);
  m_live->setWordWrap(true);
  m_live->hide();
  layout->addWidget(m_live);

  // showEntries is connected before showLiveLine, so on the same change the live line's switch to
  // the entries page comes last and wins over the empty page.
  followSelectedNote(this, library, [this] { showEntries(m_model.library().selectedNote()); });
  followSelectedNote(this, library, [this] { showLiveLine(); });
  connect(&model.interim(), &InterimCaptions::changed, this, &TranscriptPane::showLiveLine);
}

void TranscriptPane::showLiveLine() {
  const std::optional<InterimCaptions::Line> line = m_model.interim().latest();
  const std::optional<QString>& selected = m_model.library().selectedNoteID();
  // The line shows only when the selected note is the one the captions belong to; the ids are
  // compared as std::string.
  if (!line || !selected || selected->toStdString() != m_model.interim().noteID()) {
    m_live->hide();
    m_live->clear();
    return;
  }
  // The settled words muted, the tentative ones fainter still.
  m_live->setText(
      QStringLiteral("<span style=\"color:#5b6270\">%1</span> <span style=\"color:#a3a9b3\">%2</span>")
          .arg(QString::fromStdString(line->text.settled).toHtmlEscaped(),
               QString::fromStdString(line->text.tentative).toHtmlEscaped()));
  m_live->show();
  // Page 1 is the entries view, so with a live line the empty state gives way even before the
  // first entry exists.
  m_stack->setCurrentIndex(1);
}

void TranscriptPane::showEntries(const NativeNote* note) {
  // A static empty list stands in when there is no note, so entries can be a reference in both
  // cases.
  static const std::vector<TranscriptEntry> none;
  const std::vector<TranscriptEntry>& entries = note != nullptr ? note->segments : none;
  const std::string noteID = note != nullptr ? note->id : std::string();
  // The page is chosen before the early return, so it follows every refresh even when the text
  // stays the same.
  m_stack->setCurrentIndex(entries.empty() ? 0 : 1);
  // For the same note with identical entries, the text, scroll position and highlight are left as
  // they are.
  if (noteID == m_shownNoteID && entries == m_shown) {
    return;
  }

  QScrollBar* scroll = m_entries->verticalScrollBar();
  const bool sameNote = noteID == m_shownNoteID;
  // The view follows the newest entry after a note switch, or when the scroll bar is within 4
  // pixels of its end. With a maximum of 500, a value of 497 follows, while 490 keeps its place.
  const bool followNewest = !sameNote || scroll->value() >= scroll->maximum() - 4;
  const int position = scroll->value();
  // Appended means the old entries are an unchanged prefix of the new ones. With 3 shown, 5 now
  // and the first 3 equal, only entries 3 and 4 are added; any other change redraws everything.
  const bool appended = sameNote && entries.size() > m_shown.size() &&
                        std::equal(m_shown.begin(), m_shown.end(), entries.begin());
  if (!appended) {
    m_entries->clear();
  }
  QTextCursor cursor(m_entries->document());
  cursor.movePosition(QTextCursor::End);
  for (std::size_t i = appended ? m_shown.size() : 0; i < entries.size(); ++i) {
    appendEntry(cursor, entries[i]);
  }
  // Lays the whole text out now, so that the scroll range below is final.
  (void)m_entries->document()->documentLayout()->documentSize();
  m_shownNoteID = noteID;
  m_shown = entries;

  if (followNewest) {
    scroll->setValue(scroll->maximum());
  } else {
    scroll->setValue(position);
  }
  // Resetting the remembered index makes highlightPlayHead apply the selection to the new text
  // instead of returning early.
  m_highlighted = -1;
  highlightPlayHead();
}

int TranscriptPane::entryAt(qint64 ms) const {
  int found = -1;
  // The scan runs over all entries and keeps the last one starting at or before ms. Starts of 0,
  // 4000 and 9000 with ms 5000 give 1; an ms below the first start gives -1.
  for (std::size_t i = 0; i < m_shown.size(); ++i) {
    if (m_shown[i].startTimeMs <= ms) {
      found = static_cast<int>(i);
    }
  }
  return found;
}

void TranscriptPane::highlightPlayHead() {
  const NotePlayer& player = m_model.player();
  // Highlighting needs the player to hold the note shown here and to be available. A player that
  // is stopped at 0 ms counts as inactive, so nothing is lit.
  const bool shown = player.noteID() && player.noteID()->toStdString() == m_shownNoteID && player.available();
  const bool active = shown && (player.playing() || player.positionMs() > 0);
  const int entry = active ? entryAt(player.positionMs()) : -1;
  if (entry == m_highlighted) {
    return;
  }
  m_highlighted = entry;
  QList<QTextEdit::ExtraSelection> selections;
  // Block number and entry index are the same because each entry fills one paragraph.
  const QTextBlock block = m_entries->document()->findBlockByNumber(entry);
  if (entry >= 0 && block.isValid()) {
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(highlightColour);
    // FullWidthSelection paints the background across the whole line width, not only behind the
    // text.
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = QTextCursor(block);
    selection.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    selections.append(selection);
    // The entry being heard stays in view.
    const QRectF area = m_entries->document()->documentLayout()->blockBoundingRect(block);
    QScrollBar* scroll = m_entries->verticalScrollBar();
    const int viewHeight = m_entries->viewport()->height();
    // The view scrolls only when the block is partly outside the viewport, and then its top is
    // placed a third of the way down: a top of 900 in a 300-pixel view gives a scroll value of
    // 800.
    if (area.top() < scroll->value() || area.bottom() > scroll->value() + viewHeight) {
      scroll->setValue(static_cast<int>(area.top()) - viewHeight / 3);
    }
  }
  // An empty list removes any earlier highlight.
  m_entries->setExtraSelections(selections);
}

}  // namespace sayloom::ui
