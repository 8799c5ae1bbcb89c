#pragma once

#include <QAbstractItemModel>

#include <memory>

// A query model handed to code that reads it as a plain item model (the web
// program's lists): owned, with up to `limit` rows fetched (-1: all of them).
std::unique_ptr<QAbstractItemModel> fetchedModel(QAbstractItemModel *model, int limit = -1);
