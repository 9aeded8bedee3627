#pragma once
// Layout faults a person would see: text controls too narrow for their text, and controls lying on
// top of each other.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace sayloom::test {

// Visible text controls whose width is less than their text needs (clipped), by their text.
inline QStringList clippedTexts(QWidget* root) {
  QStringList clipped;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(root) || widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) {
      continue;
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->wordWrap() &&
                                                     !label->text().isEmpty() &&
                                                     label->width() < label->minimumSizeHint().width()) {
      clipped << label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget);
        button != nullptr && !button->text().isEmpty() &&
        button->width() < button->minimumSizeHint().width()) {
      clipped << button->text();
    }
  }
  return clipped;
}

// Pairs of visible sibling controls whose frames overlap.
inline QStringList overlaps(QWidget* root) {
  QStringList found;
  for (QWidget* parent : root->findChildren<QWidget*>()) {
    if (!parent->isVisibleTo(root) || parent->inherits("QStackedWidget") ||
        parent->inherits("QAbstractScrollArea")) {
      continue;
    }
    std::vector<QWidget*> children;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isVisibleTo(root) && !child->isWindow() && !child->geometry().isEmpty() &&
          (qobject_cast<QLabel*>(child) != nullptr || qobject_cast<QAbstractButton*>(child) != nullptr ||
           qobject_cast<QComboBox*>(child) != nullptr)) {
        children.push_back(child);
      }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      for (std::size_t j = i + 1; j < children.size(); ++j) {
        if (children[i]->geometry().intersects(children[j]->geometry())) {
          found << children[i]->objectName() + QLatin1Char('/') + children[i]->accessibleName() +
                       QStringLiteral(" × ") + children[j]->objectName() + QLatin1Char('/') +
                       children[j]->accessibleName();
        }
      }
    }
  }
  return found;
}

}  // namespace sayloom::test
