/*
 * Wraps one caption overlay in a top-level Qt window whose flags and attributes keep it frameless,
 * translucent, on top and out of the focus chain, while the platform window system decides whether
 * it takes input. The constructor builds the caption view and the handles as children, places the
 * window, forces the native window to exist and makes it click-through. setEditing then switches
 * focus, input and handle visibility together. Frames go through the platform conversions, so
 * callers see bottom-left coordinates while Qt works top-left. Every resize stretches both
 * children over the whole window.
 */
#include "ui/overlays/overlay_panel.h"

#include <QWindow>

#include "platform/screen_geometry.h"
#include "ui/captions/caption_view.h"
#include "ui/overlays/overlay_handles.h"
#include "ui/overlays/panel_window_system.h"

namespace sayloom::ui {

namespace {

// These are the base flags for every state; setAcceptsFocus removes only WindowDoesNotAcceptFocus
// from this set while editing.
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus;

}  // namespace

OverlayPanel::OverlayPanel(PanelWindowSystem& windowSystem, const Rect& frame)
    : QWidget(nullptr, panelFlags),
      m_windowSystem(windowSystem),
      m_caption(new CaptionView(this)),
      m_handles(new OverlayHandles(*this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(tr("Sayloom 자막 오버레이"));
  setAccessibleName(tr("Sayloom 자막 오버레이"));
  m_handles->hide();
  // Placed before winId() so the native window is created at the requested frame.
  setFrame(frame);
  // The native window exists from here on, click-through until edit mode.
  winId();
  // This needs the native window made just above. The panel starts click-through, and only
  // setEditing(true) turns input back on.
  m_windowSystem.setAcceptsInput(*this, false);
}

OverlayPanel::~OverlayPanel() = default;

// geometry() has its origin at the top left; the platform helper flips it into the bottom-left
// convention, so frame() and setFrame round-trip.
Rect OverlayPanel::frame() const { return platform::toBottomLeft(QRectF(geometry())); }

void OverlayPanel::setFrame(const Rect& frame) { setGeometry(platform::toTopLeft(frame)); }

std::vector<Rect> OverlayPanel::screenFrames() const {
  return OverlayGeometry::visibleFrames(platform::desktopScreens());
}

void OverlayPanel::showCaption(const OverlayPreset& preset, const CaptionText& caption) {
  m_caption->setPreset(preset);
  m_caption->setCaption(caption);
}

void OverlayPanel::present() {
  if (!isVisible()) {
    // The window system prepares the native window before it is mapped. This is skipped when the
    // panel is already visible, so repeated present calls only raise it.
    m_windowSystem.prepareToMap(*this);
    show();
  }
  raise();
}

void OverlayPanel::conceal() { hide(); }

void OverlayPanel::setEditing(bool editing) {
  // A repeated call with the same value returns early, so focus, input and handles are switched
  // only on a real change.
  if (m_editing == editing) {
    return;
  }
  m_editing = editing;
  if (!editing) {
    // Any drag is ended while the window still takes input, before focus and input are withdrawn
    // below.
    m_handles->finishDrag(false);
  }
  setAcceptsFocus(editing);
  m_windowSystem.setAcceptsInput(*this, editing);
  m_handles->setVisible(editing);
  if (editing) {
    // Raised so the handles sit above the caption view and receive the mouse.
    m_handles->raise();
  }
}

void OverlayPanel::reportFrame() {
  // With no callback set, the frame is not reported.
  if (m_onFrame) {
    m_onFrame(frame());
  }
}

void OverlayPanel::resizeEvent(QResizeEvent* event) {
  // Both children always cover the whole panel, handles on top.
  m_caption->setGeometry(rect());
  m_handles->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void OverlayPanel::setAcceptsFocus(bool accepts) {
  // Changed on the native window only: changing the widget's flags would remake the window.
  const Qt::WindowFlags flags = accepts ? panelFlags & ~Qt::WindowDoesNotAcceptFocus : panelFlags;
  // overrideWindowFlags updates the widget's record without recreating it. The same flags then go
  // to the QWindow, which exists since the constructor's winId().
  overrideWindowFlags(flags);
  windowHandle()->setFlags(flags);
}

}  // namespace sayloom::ui
