#include "data/fetchedmodel.h"



std::unique_ptr<QAbstractItemModel> fetchedModel(QAbstractItemModel *model, int limit)
{
    std::unique_ptr<QAbstractItemModel> owned(model);
    while ((limit < 0 || model->rowCount() < limit) && model->canFetchMore({}))
        model->fetchMore({});
    return owned;
}
