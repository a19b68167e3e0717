#pragma once
#include <cstdint>
#include <vector>

#include "floor/Grid.h"
#include "platform/Controller.h"
#include "platform/Math.h"

struct Table;
struct Items;
struct Decoration;

// Owns the shop floor: a grid of cells, each empty or holding one placed table or decoration.
// Cell (x, y) sits at local (x, y, 0); a placed object in it at (x + 0.3, y + 0.3, 0), as a child
// of this controller's object.
class CreateGrid : public Controller<CreateGrid> {
public:
    GameObject* gridParent = nullptr;
    int32_t xSize = 0;
    int32_t ySize = 0;
    // Indexed grid[x][y]; row 0 is next to the entrance.
    std::vector<std::vector<Grid>> grid;
    GameObject* gridPrefab = nullptr;
    GameObject* tablePrefab = nullptr;
    GameObject* decorPrefab = nullptr;

    CreateGrid() = default;
    CreateGrid(const CreateGrid& o);
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;

    void CreateNewGrid();
    void HideOrShowGridSprites(bool show);
    void PlaceTable(Table* table);
    void PlaceTable(Table* table, Vector3 position);
    void PlaceDecor(Decoration* decor);
    void PlaceDecor(Decoration* decor, Vector3 position, bool rotate);
    void LoadTable(Vector3 pos, Table* table, Items* items, int32_t ammount, bool autoRefill, bool rotate);
    void SetTableCollider(int32_t x, int32_t y);
    void SetEmptyCollider(int32_t x, int32_t y);
    bool IsGridFull() const;
    bool IsEmptyPos(int32_t x, int32_t y) const;
    int32_t GetTablesCount() const;
    int32_t GetDecorationsPoints() const;
    std::vector<Items*> GetItemsList() const;
    void SellItem(int32_t x, int32_t y);
    void SellDecor(int32_t x, int32_t y);
    void MoveCell(Vector2Int lastPos, Vector2Int newPos);

    // The cell (x, y), or none outside the grid.
    Grid* Cell(int32_t x, int32_t y);
    const Grid* Cell(int32_t x, int32_t y) const;
    bool InGrid(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < xSize && y < ySize; }
    // Number of decorations standing on the floor.
    int32_t GetDecorationsCount() const;

private:
    // First free cell from `position`, scanning along the row, then the next rows. False and
    // "max!" when there is none.
    bool FindFreeCell(Vector3 position, int32_t& outX, int32_t& outY) const;
};
