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
        rows_.clear();
        origins_.clear();
    }
    int columnCount() const { return columns_; }
    // Makes room for `rows` rows in all, so a load of known size appends without regrowing.
    void reserve(int rows) {
        rows_.reserve(static_cast<size_t>(rows));
        origins_.reserve(static_cast<size_t>(rows));
    }
    int rowCount() const { return static_cast<int>(origins_.size()); }

    // Appends an empty row and returns its number. A row takes room for its cells only when one
    // is set: a long table of rows mostly left empty stays small.
    int appendRow() { return appendRow(Origin{}); }
    int appendRow(Origin origin) {
        rows_.emplace_back();
        origins_.push_back(std::move(origin));
        return rowCount();
    }
    void deleteRow(int row) {
        rows_.erase(rows_.begin() + (row - 1));
        origins_.erase(origins_.begin() + (row - 1));
    }
    void set(int row, int column, QVariant value) {
        auto& cells = rows_[static_cast<size_t>(row - 1)];
        if (cells.empty()) cells.resize(static_cast<size_t>(columns_));
        cells[static_cast<size_t>(column - 1)] = std::move(value);
    }
    const QVariant& get(int row, int column) const {
        static const QVariant empty;
        const auto& cells = rows_[static_cast<size_t>(row - 1)];
        return cells.empty() ? empty : cells[static_cast<size_t>(column - 1)];
    }
    const Origin& origin(int row) const { return origins_[static_cast<size_t>(row - 1)]; }

private:
    int columns_ = 0;
    std::vector<std::vector<QVariant>> rows_;
    std::vector<Origin> origins_;
};

}  // namespace platform
