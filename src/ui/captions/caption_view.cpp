/*
 * Shows a caption by caching the preset's background in an image at the widget's pixel size and
 * drawing only the rows and border over it on each paint. Accessibility works through a factory
 * installed on first construction: Qt asks it for each CaptionView, and it returns a group whose
 * children are the rows of a freshly computed layout. Each row's interface is created on first
 * request, registered with QAccessible, and its id is kept in the view; the view deletes these
 * interfaces when it is destroyed. Names and rectangles are read from the view at query time.
 */
#include "ui/captions/caption_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>

#include "ui/captions/preset_background.h"

namespace sayloom::ui {

namespace {

// One row of the caption as a static text for assistive technology.
class CaptionRowAccessible : public QAccessibleInterface {
public:
  // The view is held by QPointer, so once it is destroyed every query returns empty, null or
  // invisible instead of touching freed memory.
  CaptionRowAccessible(CaptionView* view, CaptionLayout::Row row) : m_view(view), m_row(row) {}

  bool isValid() const override { return !m_view.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_view.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::StaticText; }

  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    state.invisible = m_view.isNull() || !m_view->isVisible();
    return state;
  }

  // Only the name is offered. It is read from the view's current caption on each call, so it
  // follows setCaption without holding a copy.
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || m_view.isNull()) {
      return {};
    }
    switch (m_row) {
      case CaptionLayout::Row::header:
        return CaptionView::headerAccessibleName();
      case CaptionLayout::Row::original:
        return m_view->caption().original;
      case CaptionLayout::Row::translation:
        return m_view->caption().translation;
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (m_view.isNull()) {
      return {};
    }
    // The layout is computed fresh, so a row the preset hides or that has no text yields an empty
    // rectangle.
    const CaptionLayout::Placed* placed = m_view->captionLayout().find(m_row);
    if (placed == nullptr) {
      return {};
    }
    // toAlignedRect rounds outward to whole pixels that cover the float rectangle. The result is
    // then moved to screen coordinates, as assistive technology expects.
    const QRect local = placed->rect.toAlignedRect();
    return QRect(m_view->mapToGlobal(local.topLeft()), local.size());
  }

private:
  QPointer<CaptionView> m_view;
  CaptionLayout::Row m_row;
};

}  // namespace

// The caption as a group of its rows.
class CaptionAccessible : public QAccessibleWidget {
public:
  explicit CaptionAccessible(CaptionView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

  // The count follows the current layout. For example, with the header hidden and no translation,
  // the count is 1.
  int childCount() const override { return static_cast<int>(layout().rows.size()); }

  QAccessibleInterface* child(int index) const override {
    const CaptionLayout rows = layout();
    if (index < 0 || index >= static_cast<int>(rows.rows.size())) {
      return nullptr;
    }
    return rowInterface(rows.rows[static_cast<std::size_t>(index)].row);
  }

  // Pointer comparison works because rowInterface hands out one registered interface per row kind
  // and reuses it.
  int indexOfChild(const QAccessibleInterface* child) const override {
    const CaptionLayout rows = layout();
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
      if (rowInterface(rows.rows[i].row) == child) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    // Qt passes screen coordinates. They are mapped into the widget before the row rectangles are
    // tested, and the first row that contains the point wins.
    const QPoint local = view()->mapFromGlobal(QPoint(x, y));
    for (const CaptionLayout::Placed& placed : layout().rows) {
      if (placed.rect.contains(local)) {
        return rowInterface(placed.row);
      }
    }
    return nullptr;
  }

private:
  CaptionView* view() const { return static_cast<CaptionView*>(widget()); }
  CaptionLayout layout() const { return view()->captionLayout(); }

  QAccessibleInterface* rowInterface(CaptionLayout::Row row) const {
    // The array is indexed by the Row value (header 0, original 1, translation 2). The interface
    // is registered on first request and reused after that.
    unsigned& id = view()->m_rowAccessibleIds[static_cast<std::size_t>(row)];
    if (id == 0) {
      id = QAccessible::registerAccessibleInterface(new CaptionRowAccessible(view(), row));
    }
    return QAccessible::accessibleInterface(id);
  }
};

namespace {

// Returning null for other classes leaves them to Qt's other factories.
QAccessibleInterface* captionAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(CaptionView::staticMetaObject.className())) {
    if (auto* view = qobject_cast<CaptionView*>(object)) {
      return new CaptionAccessible(view);
    }
  }
  return nullptr;
}

}  // namespace

CaptionView::CaptionView(QWidget* parent) : CaptionView(platform::AccessibilitySettings::shared(), parent) {}

CaptionView::CaptionView(platform::AccessibilitySettings& accessibility, QWidget* parent)
    : QWidget(parent), m_accessibility(&accessibility) {
  // The static is initialised once per process, so the factory is installed once however many
  // views exist.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(captionAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  // Any settings change repaints the view. paintEvent then sees the changed options and redraws
  // the cached background.
  connect(m_accessibility, &platform::AccessibilitySettings::changed, this, qOverload<>(&QWidget::update));
}

CaptionView::~CaptionView() {
  for (unsigned id : m_rowAccessibleIds) {
    if (id != 0) {
      QAccessible::deleteAccessibleInterface(id);
    }
  }
}

void CaptionView::setPreset(const OverlayPreset& preset) {
  // An equal preset keeps the cached background. A new preset drops it, so the next paint redraws
  // it.
  if (preset == m_preset) {
    return;
  }
  m_preset = preset;
  m_background = QImage();
  update();
}

void CaptionView::setCaption(const CaptionText& caption) {
  if (caption == m_caption) {
    return;
  }
  m_caption = caption;
  update();
}

RenderOptions CaptionView::renderOptions() const {
  return {.increasedContrast = m_accessibility->increasedContrast(),
          .reduceTransparency = m_accessibility->reduceTransparency(),
          .forceOpaque = false};
}

CaptionLayout CaptionView::captionLayout() const {
  return CaptionRenderer::layout(QRectF(rect()), m_preset, m_caption, *this);
}

QSize CaptionView::sizeHint() const { return QSizeF(m_preset.Width, m_preset.Height).toSize(); }

void CaptionView::paintEvent(QPaintEvent*) {
  if (rect().isEmpty()) {
    return;
  }
  const QRectF area(rect());
  const RenderOptions options = renderOptions();
  const qreal ratio = devicePixelRatioF();
  // For example, 400×120 points at ratio 2 gives an 800×240 image.
  const QSize pixels = (area.size() * ratio).toSize();
  // A null image after a preset change never matches a non-empty size, so it is always rebuilt.
  if (m_background.size() != pixels || m_background.devicePixelRatio() != ratio ||
      m_backgroundOptions != options) {
    m_background = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_background.setDevicePixelRatio(ratio);
    // The new image's memory is not initialised. Filling it transparent keeps the area outside the
    // rounded background clear.
    m_background.fill(Qt::transparent);
    // This painter ends with the if block, so the image is finished before it is drawn below.
    QPainter layer(&m_background);
    PresetBackground::paint(layer, area, m_preset, options);
    m_backgroundOptions = options;
  }
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), m_background);
  CaptionRenderer::paintOverBackground(painter, area, m_preset, m_caption, options);
}

}  // namespace sayloom::ui
