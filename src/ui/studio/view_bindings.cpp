// Shared bindings of the studio views.
#include "ui/studio/view_bindings.h"

#include <QCoreApplication>

#include "app/cloud/cloud_access.h"
#include "ui/binding.h"

namespace sayloom::ui {

void bindWorkspaces(QComboBox* box, CloudAccess& cloud) {
  const auto refresh = [box, &cloud] {
    std::vector<Choice> list;
    for (const CloudWorkspace& each : cloud.workspaces()) {
      list.push_back({QString::fromStdString(each.name), QString::fromStdString(each.id)});
    }
    // With no workspaces the box still gets one placeholder choice, whose data is an empty id.
    if (list.empty()) {
      list.push_back({QCoreApplication::translate("sayloom::ui::Workspaces", "선택하세요"), QString()});
    }
    setChoices(box, list);
    showChoice(box, cloud.workspaceID());
  };
  follow(box, &cloud, &CloudAccess::workspacesChanged, refresh);
  follow(box, &cloud, &CloudAccess::workspaceIDChanged, refresh);
  // activated fires only on a user's choice, so the refresh's own changes to the box are not
  // written back; the chosen item's data is the workspace id.
  QObject::connect(box, &QComboBox::activated, box,
                   [box, &cloud](int index) { cloud.setWorkspaceID(box->itemData(index).toString()); });
}

}  // namespace sayloom::ui
