// The structures a scene has declared so far: the writers' own record, so each is declared once.
#pragma once

#include <unordered_set>

class Cell;

class WrittenCells {
 public:
  bool contains(const Cell* cell) const { return cell && cells_.count(cell) != 0; }
  void add(const Cell& cell) { cells_.insert(&cell); }

 private:
  std::unordered_set<const Cell*> cells_;
};
