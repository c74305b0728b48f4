#include "platform/current_item.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace vignettory {
namespace {

void make_first_row_current(QAbstractItemView& view) {
    const QAbstractItemModel* model = view.model();
    QItemSelectionModel* selection = view.selectionModel();
    if (model == nullptr || selection == nullptr || view.currentIndex().isValid()) return;
    if (model->rowCount() == 0) return;
    selection->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
}

}  // namespace

void keep_a_current_item(QAbstractItemView& view) {
    QAbstractItemModel* model = view.model();
    if (model == nullptr) return;
    // Connected after the view's own handlers, so these run once the view
    // has dropped a current item that went away. A tree widget's model empties
    // itself while the widget is being destroyed, when it is no longer a view:
    // the cast tells, through the object's own type at that moment.
    QObject* const object = &view;
    const auto check = [object] {
        if (auto* alive = qobject_cast<QAbstractItemView*>(object)) make_first_row_current(*alive);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &view, check);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &view, check);
    QObject::connect(model, &QAbstractItemModel::modelReset, &view, check);
    make_first_row_current(view);
}

}  // namespace vignettory
