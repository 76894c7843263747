// A small in-memory table of rows and columns, numbered from 1, whose cells hold any value;
// each row may remember where it came from (a sheet and its row number) for messages.
#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace platform {

class RowTable {
public:
    struct Origin {
        QString sheet;
        int row = 0;
    };

    // Empties the table and gives it `columns` columns.
    void dimension(int columns) {
        columns_ = columns;
        cells_.clear();
        origins_.clear();
    }
    int columnCount() const { return columns_; }
    // Makes room for `rows` rows in all, so a load of known size appends without regrowing.
    void reserve(int rows) {
        cells_.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns_));
        origins_.reserve(static_cast<size_t>(rows));
    }
    int rowCount() const { return static_cast<int>(origins_.size()); }

    // Appends an empty row and returns its number.
    int appendRow() { return appendRow(Origin{}); }
    int appendRow(Origin origin) {
        cells_.resize(cells_.size() + static_cast<size_t>(columns_));
        origins_.push_back(std::move(origin));
        return rowCount();
    }
    void deleteRow(int row) {
        const auto at = static_cast<size_t>(row - 1) * static_cast<size_t>(columns_);
        cells_.erase(cells_.begin() + static_cast<long>(at),
                     cells_.begin() + static_cast<long>(at + static_cast<size_t>(columns_)));
        origins_.erase(origins_.begin() + (row - 1));
    }
    void set(int row, int column, QVariant value) { cells_[index(row, column)] = std::move(value); }
    const QVariant& get(int row, int column) const { return cells_[index(row, column)]; }
    const Origin& origin(int row) const { return origins_[static_cast<size_t>(row - 1)]; }

private:
    size_t index(int row, int column) const {
        return static_cast<size_t>(row - 1) * static_cast<size_t>(columns_) +
               static_cast<size_t>(column - 1);
    }

    int columns_ = 0;
    std::vector<QVariant> cells_;
    std::vector<Origin> origins_;
};

}  // namespace platform
