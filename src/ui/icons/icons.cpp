// The symbolic-name table of the icons and the theme lookup with its bundled fallback.
#include "ui/icons/icons.h"

#include <QFile>
#include <array>

// The resources are linked into a static library; this pulls them in.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace sayloom::ui {

namespace {

// Each entry holds the symbolic name used as the lookup key, the icon theme name tried first, and
// the file name under the bundled resource prefix. The array size must equal the number of
// initialisers, or the file fails to compile if there are more.
constexpr std::array<Icons::Entry, 33> entries{{
    {"waveform", "audio-x-generic-symbolic", "waveform.svg"},
    {"record.circle", "media-record-symbolic", "record-circle.svg"},
    {"record.circle.fill", "media-record", "record-circle-fill.svg"},
    {"stop.fill", "media-playback-stop-symbolic", "stop-fill.svg"},
    {"play.fill", "media-playback-start-symbolic", "play-fill.svg"},
    {"pause.fill", "media-playback-pause-symbolic", "pause-fill.svg"},
    {"mic", "audio-input-microphone-symbolic", "mic.svg"},
    {"speaker.wave.2", "audio-speakers-symbolic", "speaker-wave-2.svg"},
    {"arrow.clockwise", "view-refresh-symbolic", "arrow-clockwise.svg"},
    {"arrow.down.circle", "folder-download-symbolic", "arrow-down-circle.svg"},
    {"ellipsis.circle", "view-more-symbolic", "ellipsis-circle.svg"},
    {"ellipsis", "view-more-horizontal-symbolic", "ellipsis.svg"},
    {"folder", "folder-symbolic", "folder.svg"},
    {"rectangle.on.rectangle", "view-reveal-symbolic", "rectangle-on-rectangle.svg"},
    {"rectangle.on.rectangle.slash", "view-conceal-symbolic", "rectangle-on-rectangle-slash.svg"},
    {"slider.horizontal.3", "preferences-system-symbolic", "slider-horizontal-3.svg"},
    {"rectangle.stack", "view-paged-symbolic", "rectangle-stack.svg"},
    {"drop", "weather-showers-symbolic", "drop.svg"},
    {"captions.bubble", "media-view-subtitles-symbolic", "captions-bubble.svg"},
    {"viewfinder", "zoom-fit-best-symbolic", "viewfinder.svg"},
    {"paintpalette", "applications-graphics-symbolic", "paintpalette.svg"},
    {"plus", "list-add-symbolic", "plus.svg"},
    {"minus.circle", "list-remove-symbolic", "minus-circle.svg"},
    {"text.alignleft", "format-justify-left-symbolic", "text-alignleft.svg"},
    {"text.aligncenter", "format-justify-center-symbolic", "text-aligncenter.svg"},
    {"text.alignright", "format-justify-right-symbolic", "text-alignright.svg"},
    {"person.crop.circle", "avatar-default-symbolic", "person-crop-circle.svg"},
    {"square.and.arrow.up", "document-save-symbolic", "square-and-arrow-up.svg"},
    {"globe", "web-browser-symbolic", "globe.svg"},
    {"xmark", "window-close-symbolic", "xmark.svg"},
    {"power", "application-exit-symbolic", "power.svg"},
    {"macwindow", "window-restore-symbolic", "macwindow.svg"},
    {"cloud", "weather-overcast-symbolic", "cloud.svg"},
}};

// Linear search with an exact, case-sensitive match; the first match is returned, and an unknown
// name gives null.
const Icons::Entry* find(const QString& symbolic) {
  for (const Icons::Entry& entry : entries) {
    if (symbolic == QLatin1String(entry.symbolic)) {
      return &entry;
    }
  }
  return nullptr;
}

QIcon bundledIcon(const Icons::Entry& entry) {
  // A library's resources must be initialised before use. The static makes that happen once per
  // process, on the first bundled lookup.
  static const bool loaded = [] {
    initIconResources();
    return true;
  }();
  (void)loaded;
  // For example, "mic" becomes ":/sayloom/icons/mic.svg".
  return QIcon(QStringLiteral(":/sayloom/icons/") + QLatin1String(entry.bundled));
}

}  // namespace

QIcon Icons::icon(const QString& symbolic) {
  const Entry* entry = find(symbolic);
  // An unknown name gives a null icon rather than a theme lookup.
  if (entry == nullptr) {
    return {};
  }
  // QIcon::fromTheme returns the bundled icon when the current theme has no icon of that name.
  return QIcon::fromTheme(QLatin1String(entry->theme), bundledIcon(*entry));
}

// Skips the theme, so the drawing is the same on every desktop.
QIcon Icons::bundled(const QString& symbolic) {
  const Entry* entry = find(symbolic);
  return entry == nullptr ? QIcon() : bundledIcon(*entry);
}

std::span<const Icons::Entry> Icons::table() { return entries; }

// Exact, case-sensitive comparison. Any other kind, including an empty one, falls back to
// "paintpalette".
QString Icons::presetKindSymbol(const QString& kind) {
  if (kind == QLatin1String("Widget")) {
    return QStringLiteral("rectangle.stack");
  }
  if (kind == QLatin1String("Glass")) {
    return QStringLiteral("drop");
  }
  if (kind == QLatin1String("Subtitle")) {
    return QStringLiteral("captions.bubble");
  }
  if (kind == QLatin1String("Focus")) {
    return QStringLiteral("viewfinder");
  }
  return QStringLiteral("paintpalette");
}

}  // namespace sayloom::ui
