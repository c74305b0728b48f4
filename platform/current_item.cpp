// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/current_item.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QObject>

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
    // has dropped a current item that went away.
    // A view whose model goes with it (a tree widget's) hears of the model's
    // reset while it is torn down, when it is no longer a view: qobject_cast
    // asks the object what it is now and passes only a whole view on.
    QObject* const watched = &view;
    const auto check = [watched] {
        if (auto* whole_view = qobject_cast<QAbstractItemView*>(watched)) make_first_row_current(*whole_view);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &view, check);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &view, check);
    QObject::connect(model, &QAbstractItemModel::modelReset, &view, check);
    make_first_row_current(view);
}

}  // namespace vignettory
