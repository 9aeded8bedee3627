// The notes of the sidebar: a model over the note library, a delegate that paints its rows, and
// the view bound to the library's selection.
#include "ui/studio/note_list.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/export/note_exporter.h"
#include "app/notes/note_library.h"
#include "core/native_note.h"
#include "ui/icons/icons.h"

namespace sayloom::ui {

namespace {
// The row's padding and gaps, and the badge's colours, padding and icon.
constexpr int rowMarginX = 6;
constexpr int rowMarginY = 4;
constexpr int titleBadgeGap = 6;
constexpr int lineGap = 1;
// `badgeSize` uses these constants to measure the badge and `paint` uses them to place its parts,
// so changing one keeps the measured and drawn badge in step.
constexpr int badgePadLeft = 6;
constexpr int badgePadRight = 7;
constexpr int badgePadY = 1;
constexpr int badgeIconSize = 11;
constexpr int badgeIconGap = 3;
constexpr qreal badgeRadius = 7;
const QColor badgeBackground(0xff, 0xf1, 0xcc);
const QColor badgeText(0x8a, 0x5a, 0x00);

// Takes the font by value and returns a bold copy, leaving the caller's font untouched.
QFont boldFont(QFont font) {
  font.setBold(true);
  return font;
}

// Width is left pad + icon + gap + text + right pad; height is the taller of the text and the
// icon, plus the vertical pads. Example: a 50 px label in a 16 px font gives 6+11+3+50+7 = 77 wide
// and 16+2 = 18 high.
QSize badgeSize(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = badgePadLeft + badgeIconSize + badgeIconGap +
                    metrics.horizontalAdvance(NoteList::recoverableBadge()) + badgePadRight;
  return {width, std::max(metrics.height(), badgeIconSize) + 2 * badgePadY};
}
}  // namespace

// ---- model

NoteListModel::NoteListModel(NoteLibrary& library, QObject* parent)
    : QAbstractListModel(parent), m_library(library) {
  // A change in the set of notes goes through the order check, while a change to one note only
  // touches its row.
  connect(&library, &NoteLibrary::notesChanged, this, &NoteListModel::resetWhenReordered);
  connect(&library, &NoteLibrary::noteChanged, this, &NoteListModel::noteChanged);
  resetWhenReordered();
}

// A flat list: only the invisible root has rows.
int NoteListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// Row data is read live from the library, while `m_rows` holds only ids and titles. Checking the
// row against both sizes keeps the index in range when the library has changed before the model
// caught up.
QVariant NoteListModel::data(const QModelIndex& index, int role) const {
  const std::vector<NativeNote>& notes = m_library.notes();
  const auto row = static_cast<std::size_t>(index.row());
  if (!index.isValid() || row >= m_rows.size() || row >= notes.size()) {
    return {};
  }
  const NativeNote& note = notes[row];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(note.title);
    case IdRole:
      // The id comes from `m_rows`, so it is the id the view was last told about for this row.
      return m_rows[row].id;
    case DetailRole:
      return NoteList::detailLine(note);
    case RecoverableRole:
      // A note that was never completed is recoverable and gets the badge.
      return !note.completed;
    case Qt::AccessibleTextRole:
      // Joins the title, the detail line and, for an incomplete note only, the badge text, one per
      // line.
      return QString::fromStdString(note.title) + QLatin1Char('\n') + NoteList::detailLine(note) +
             (note.completed ? QString() : QLatin1Char('\n') + NoteList::recoverableBadge());
    default:
      return {};
  }
}

// Takes the library's index for `id` and accepts it only if the model holds that id at the same
// row. Otherwise it returns -1, so a row the model has not caught up to is never selected.
int NoteListModel::rowOf(const QString& id) const {
  const int row = m_library.indexOf(id);
  return row >= 0 && static_cast<std::size_t>(row) < m_rows.size() &&
                 m_rows[static_cast<std::size_t>(row)].id == id
             ? row
             : -1;
}

// Compares ids position by position. The loop stops at the first mismatch, so `sameTitles` is
// meaningful only when the order matches.
void NoteListModel::resetWhenReordered() {
  const std::vector<NativeNote>& notes = m_library.notes();
  bool sameOrder = notes.size() == m_rows.size();
  bool sameTitles = true;
  for (std::size_t i = 0; sameOrder && i < notes.size(); ++i) {
    sameOrder = m_rows[i].id.toStdString() == notes[i].id;
    sameTitles = sameTitles && m_rows[i].title.toStdString() == notes[i].title;
  }
  // A different count, or any id at a different position, resets the whole model and copies every
  // id and title afresh.
  if (!sameOrder) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(notes.size());
    for (const NativeNote& note : notes) {
      m_rows.push_back({QString::fromStdString(note.id), QString::fromStdString(note.title)});
    }
    endResetModel();
    return;
  }
  // No rows on either side means nothing to announce, and avoids `index(-1)`.
  if (m_rows.empty()) {
    return;
  }
  // Same order: the stored titles are refreshed and every row is announced. If any title changed,
  // an empty role list is sent, which `NoteList::dataChanged` treats as a possible height change.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    m_rows[i].title = QString::fromStdString(notes[i].title);
  }
  // Without a new title no row changes its height.
  emit dataChanged(
      index(0), index(static_cast<int>(m_rows.size()) - 1),
      sameTitles ? QList<int>{DetailRole, RecoverableRole, Qt::AccessibleTextRole} : QList<int>{});
}

// Ignores ids the model does not show. A changed title sends an empty role list so the row is
// measured again; otherwise only the detail, badge and accessible roles are named.
void NoteListModel::noteChanged(const QString& id) {
  const int row = rowOf(id);
  if (row < 0) {
    return;
  }
  const QString title = QString::fromStdString(m_library.notes()[static_cast<std::size_t>(row)].title);
  Row& shown = m_rows[static_cast<std::size_t>(row)];
  const bool retitled = shown.title != title;
  shown.title = title;
  emit dataChanged(index(row), index(row),
                   retitled ? QList<int>{} : QList<int>{DetailRole, RecoverableRole, Qt::AccessibleTextRole});
}

// ---- delegate

NoteRowDelegate::NoteRowDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}

NoteRowDelegate::Layout NoteRowDelegate::layout(const QStyleOptionViewItem& option, const QModelIndex& index,
                                                int left, int top, int width) const {
  const QFont bold = boldFont(option.font);
  const QFontMetrics titleMetrics(bold);
  const QFontMetrics detailMetrics(option.font);
  const bool recoverable = index.data(NoteListModel::RecoverableRole).toBool();
  const QSize badge = recoverable ? badgeSize(option.font) : QSize();
  // Clamping to 1 keeps the widths positive in a viewport narrower than the margins.
  const int inner = std::max(1, width - 2 * rowMarginX);
  const int titleWidth = std::max(1, inner - (recoverable ? badge.width() + titleBadgeGap : 0));
  // A height of 100000 leaves wrapping unbounded, so the measured height covers every wrapped line
  // of the title.
  const QRect titleBounds = titleMetrics.boundingRect(QRect(0, 0, titleWidth, 100'000),
                                                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                      index.data(Qt::DisplayRole).toString());
  Layout placed;
  const int x = left + rowMarginX;
  const int y = top + rowMarginY;
  // The first line is as tall as the tallest of the wrapped title, the badge and one title line.
  // The badge is top-aligned at the right edge, and the detail line starts below both.
  const int firstLine = std::max({titleBounds.height(), badge.height(), titleMetrics.height()});
  placed.title = QRect(x, y, titleWidth, std::max(titleBounds.height(), titleMetrics.height()));
  if (recoverable) {
    placed.badge = QRect(QPoint(x + inner - badge.width(), y), badge);
  }
  placed.detail = QRect(x, y + firstLine + lineGap, inner, detailMetrics.height());
  placed.height = rowMarginY + firstLine + lineGap + detailMetrics.height() + rowMarginY;
  return placed;
}

// `initStyleOption` fills in the item's font before measuring. The width comes from the viewport
// rather than from the option, so the height is measured at the width the row is actually painted.
QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // As wide as the list, so that nothing hides under the scroll bar, and as high as the wrapped
  // title needs at that width.
  QStyleOptionViewItem styled = option;
  initStyleOption(&styled, index);
  const int width = m_view->viewport()->width();
  return {width, layout(styled, index, 0, 0, width).height};
}

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem styled = option;
  initStyleOption(&styled, index);
  // The selection and hover background as the style draws it, without the item's own text.
  styled.text.clear();
  styled.features &= ~QStyleOptionViewItem::HasDisplay;
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // The background is drawn by the widget's style, or the application style when the option has no
  // widget.
  style->drawControl(QStyle::CE_ItemViewItem, &styled, painter, widget);

  const Layout placed = layout(option, index, option.rect.left(), option.rect.top(), option.rect.width());
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette::ColorGroup group =
      (option.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
  // Selected rows use the palette's highlighted text colour; a disabled view uses the Disabled
  // colour group.
  const QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  QColor muted = option.palette.color(group, QPalette::PlaceholderText);
  // On a selected row the detail takes the text colour at 75% opacity, because the placeholder
  // colour may not read on the highlight.
  if (selected) {
    muted = text;
    muted.setAlphaF(0.75F);
  }

  // Saving and restoring the painter keeps the font, pen and antialiasing set here from leaking
  // into the next row.
  painter->save();
  painter->setFont(boldFont(option.font));
  painter->setPen(text);
  painter->drawText(placed.title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                    index.data(Qt::DisplayRole).toString());

  if (!placed.badge.isEmpty()) {
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(placed.badge), badgeRadius, badgeRadius);
    painter->fillPath(shape, badgeBackground);
    // The padding is taken off the badge's box. The icon is centred vertically at the left, and
    // the text starts after the icon and its gap, matching `badgeSize`.
    const QRect inner = placed.badge.adjusted(badgePadLeft, badgePadY, -badgePadRight, -badgePadY);
    const QRect icon(inner.left(), inner.center().y() - badgeIconSize / 2, badgeIconSize, badgeIconSize);
    Icons::icon(QStringLiteral("arrow.clockwise")).paint(painter, icon);
    painter->setFont(option.font);
    painter->setPen(badgeText);
    painter->drawText(inner.adjusted(badgeIconSize + badgeIconGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      NoteList::recoverableBadge());
  }

  painter->setFont(option.font);
  painter->setPen(muted);
  const QString detail = index.data(NoteListModel::DetailRole).toString();
  // The detail line never wraps: it is elided at the right to the line's width.
  painter->drawText(placed.detail, Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(option.font).elidedText(detail, Qt::ElideRight, placed.detail.width()));
  painter->restore();
}

// ---- view

NoteList::NoteList(NoteLibrary& library, QWidget* parent)
    : SelectionListView(tr("내 노트"), parent),
      m_library(library),
      m_model(new NoteListModel(library, this)) {
  // The delegate is parented to the view, which owns it. It measures rows against this view's
  // viewport.
  setItemDelegate(new NoteRowDelegate(this));
  setModel(m_model);
  // After a reset and after every selection change in the library, the view shows the library's
  // selected note again.
  connect(m_model, &QAbstractItemModel::modelReset, this, &NoteList::showSelection);
  connect(&library, &NoteLibrary::selectedNoteIDChanged, this, &NoteList::showSelection);
  showSelection();
}

// The duration count of `createdAt` is taken as seconds since the epoch, shown in local time as
// "yyyy-MM-dd HH:mm", then " · " and the duration as `NoteExporter` formats it.
QString NoteList::detailLine(const NativeNote& note) {
  const auto seconds = note.createdAt.time_since_epoch().count();
  const QString created = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds))
                              .toLocalTime()
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  return created + QStringLiteral(" · ") + NoteExporter::duration(note.durationSeconds);
}

void NoteList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
  // The base class is called first for the repaint. An empty role list, which the model sends when
  // a title changed, or a Display role then also schedules a relayout, so `sizeHint` is asked
  // again.
  QListView::dataChanged(topLeft, bottomRight, roles);
  // A new title may wrap onto another number of lines.
  if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) {
    scheduleDelayedItemsLayout();
  }
}

// An invalid index, such as a cleared current row, leaves the library's selection as it is.
void NoteList::chosen(const QModelIndex& current) {
  if (current.isValid()) {
    m_library.setSelectedNoteID(current.data(NoteListModel::IdRole).toString());
  }
}

// No selection, or an id the model does not show, gives -1 to `showRow`.
void NoteList::showSelection() {
  const std::optional<QString>& selected = m_library.selectedNoteID();
  showRow(selected ? m_model->rowOf(*selected) : -1);
}

}  // namespace sayloom::ui
