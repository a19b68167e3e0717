/*
 * Builds the floor's cell array and keeps each cell's type, object and component pointers in step
 * as tables and decorations are placed, loaded, moved and sold. CreateNewGrid has to run first,
 * because lookups go through Cell, which gives null where no cell was built. Placing finds a free
 * cell, instantiates a prefab and fills the record; selling hides the object, resets the record
 * and then saves. Selection, stocking, loading and saving are reached through Links callbacks.
 */
#include "floor/CreateGrid.h"

#include <algorithm>
#include <string>

#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "floor/DecorComponent.h"
#include "floor/Links.h"
#include "floor/ShopsController.h"
#include "floor/TableComponnent.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/SpriteRenderer.h"
#include "ui/UIController.h"
#include "platform/SaveTogether.h"

namespace {
// The two boxes differ only in depth, 1.2 against 0.2. The collider belongs to the cell and not to
// the placed object, so it has to be switched whenever a cell gains or loses its content.
const Vector3 kOccupiedCollider{1, 1, 1.2f};
const Vector3 kEmptyCollider{1, 1, 0.2f};
const float kObjectOffset = 0.3f;
}  // namespace

// Copies the sizes and object references but not `grid`, whose records point at the source's
// objects. A clone starts without cells and needs its own CreateNewGrid.
CreateGrid::CreateGrid(const CreateGrid& o)
    : Controller<CreateGrid>(o),
      gridParent(o.gridParent),
      xSize(o.xSize),
      ySize(o.ySize),
      gridPrefab(o.gridPrefab),
      tablePrefab(o.tablePrefab),
      decorPrefab(o.decorPrefab) {}

void CreateGrid::RemapReferences(const CloneMap& m) {
    m.Remap(gridParent);
    m.Remap(gridPrefab);
    m.Remap(tablePrefab);
    m.Remap(decorPrefab);
}

void CreateGrid::Awake() { PublishInstance("instance createGrid is used"); }

Grid* CreateGrid::Cell(int32_t x, int32_t y) {
    // The vectors are checked besides InGrid because xSize and ySize are public and can be set
    // before the cells exist: with xSize 5 and an empty `grid`, Cell(0, 0) is null.
    if (!InGrid(x, y) || x >= static_cast<int32_t>(grid.size()) || y >= static_cast<int32_t>(grid[x].size()))
        return nullptr;
    return &grid[x][y];
}

const Grid* CreateGrid::Cell(int32_t x, int32_t y) const { return const_cast<CreateGrid*>(this)->Cell(x, y); }

void CreateGrid::CreateNewGrid() {
    // A negative size would turn into a huge unsigned count in assign, so it becomes 0 and gives a
    // grid without cells.
    xSize = std::max(0, xSize);
    ySize = std::max(0, ySize);
    grid.assign(xSize, std::vector<Grid>(ySize));
    bool squares = false;
    if (ShopsController::instance)
        if (const auto* shop = ShopsController::instance->CurrentShop()) squares = shop->generateSquares;

    for (int32_t x = 0; x < xSize; ++x) {
        for (int32_t y = 0; y < ySize; ++y) {
            // The local position doubles as the coordinates: EditGrid::CellUnder truncates it to
            // learn which cell a ray hit.
            const Vector3 local{static_cast<float>(x), static_cast<float>(y), 0};
            GameObject* copy = gridPrefab ? Instantiate(*gridPrefab, gameObject, local) : gameObject->CreateChild("Cell");
            copy->name = "Cell" + std::to_string(x) + "_" + std::to_string(y);
            copy->SetActive(true);
            Grid cell;
            cell.obj = copy;
            cell.boxCollider = copy->GetComponent<BoxCollider>();
            cell.sprite = copy->GetComponent<SpriteRenderer>();
            cell.type = GridType::nothing;
            grid[x][y] = cell;
            copy->transform().localPosition = local;
            if (gridParent) copy->transform().SetParent(&gridParent->transform(), true);
            // Drawn for every cell so the random sequence does not depend on the shop.
            const float r = Random::value();
            // Where the shop wants squares, about a third of the cells show their first child: a
            // draw of 0.70 does, one of 0.50 does not.
            if (copy->transform().childCount() > 0)
                copy->transform().GetChild(0)->gameObject()->SetActive(r > 0.66f && squares);
        }
    }
    HideOrShowGridSprites(false);
    // Loading comes last because LoadTable drops a table that has no cell to go into.
    Links::Call(Links::loadGame);
}

void CreateGrid::HideOrShowGridSprites(bool show) {
    for (auto& column : grid)
        for (auto& cell : column)
            if (cell.sprite) cell.sprite->enabled = show;
}

void CreateGrid::PlaceTable(Table* table) { PlaceTable(table, {0, 0, 0}); }

// The scan only goes forward and does not wrap. In a 4 by 3 grid, a start at (2, 1) tries (2, 1),
// (3, 1) and then (0, 2) to (3, 2), so a free (0, 0) is not found. The outputs are written only on
// success.
bool CreateGrid::FindFreeCell(Vector3 position, int32_t& outX, int32_t& outY) const {
    int32_t x = Mathf::TruncToInt(position.x);
    int32_t y = Mathf::TruncToInt(position.y);
    // A start outside the grid begins at the first cell rather than reading past its edge.
    if (!InGrid(x, y)) {
        if (xSize > 0 && ySize > 0)
            Debug::LogWarning("position " + std::to_string(x) + "," + std::to_string(y) +
                              " is outside the grid, looking from the first cell");
        x = 0;
        y = 0;
    }
    while (InGrid(x, y)) {
        if (IsEmptyPos(x, y)) {
            outX = x;
            outY = y;
            return true;
        }
        if (x == xSize - 1 && y == ySize - 1) break;
        if (x + 1 < xSize) {
            ++x;
        } else {
            x = 0;
            ++y;
        }
    }
    Debug::Log("max!");
    return false;
}

// Without a prefab or a free cell nothing is created and the caller gets no sign of it. A new
// table starts with no product and a stock of 0.
void CreateGrid::PlaceTable(Table* table, Vector3 position) {
    int32_t x = 0, y = 0;
    if (!tablePrefab || !FindFreeCell(position, x, y)) return;
    GameObject* copy = Instantiate(*tablePrefab, gameObject,
                                   {static_cast<float>(x) + kObjectOffset, static_cast<float>(y) + kObjectOffset, 0});
    copy->SetActive(true);
    Grid& cell = grid[x][y];
    cell.table = copy->GetComponent<TableComponnent>();
    if (cell.table) cell.table->SetTable(table, nullptr, 0, false, false);
    // From here `obj` means the placed table instead of the cell's own object, while the collider
    // is still the cell's.
    cell.type = GridType::table;
    cell.obj = copy;
    SetTableCollider(x, y);

    // Needs the filled record: with focus set, EditGrid glides to this cell and gives up if the
    // cell is empty or has no object.
    if (Links::selectCell) Links::selectCell(x, y, true);
    if (UIController::instance) UIController::instance->ShowEdit();
    if (Links::openStocking && cell.table) Links::openStocking(cell.table);
    if (cell.table) cell.table->SetSprite();
}

void CreateGrid::PlaceDecor(Decoration* decor) { PlaceDecor(decor, {0, 0, 0}, false); }

void CreateGrid::PlaceDecor(Decoration* decor, Vector3 position, bool rotate) {
    int32_t x = 0, y = 0;
    // Kept because FindFreeCell may settle elsewhere: asked for (2, 1) and placed at (3, 1), the
    // decoration loses its mirroring.
    const int32_t askedX = Mathf::TruncToInt(position.x), askedY = Mathf::TruncToInt(position.y);
    if (!decorPrefab || !FindFreeCell(position, x, y)) return;
    // A decoration that had to move on is placed unmirrored.
    if (x != askedX || y != askedY) rotate = false;
    GameObject* copy = Instantiate(*decorPrefab, gameObject,
                                   {static_cast<float>(x) + kObjectOffset, static_cast<float>(y) + kObjectOffset, 0});
    copy->SetActive(true);
    Grid& cell = grid[x][y];
    cell.decoration = copy->GetComponent<DecorComponent>();
    if (cell.decoration) {
        cell.decoration->rotated = rotate;
        cell.decoration->decor = decor;
    }
    cell.type = GridType::decor;
    cell.obj = copy;
    SetTableCollider(x, y);
    // Selects without focus, so unlike a new table a new decoration does not start the camera
    // glide.
    if (Links::selectCell) Links::selectCell(x, y, false);
    if (cell.decoration) cell.decoration->SetSprite();
}

// Restores a table at exactly its saved cell. Unlike PlaceTable it does not look for another one,
// so a table whose cell is outside the grid or taken is skipped, and it neither selects the cell
// nor opens a panel.
void CreateGrid::LoadTable(Vector3 pos, Table* table, Items* items, int32_t ammount, bool autoRefill, bool rotate) {
    const int32_t x = Mathf::TruncToInt(pos.x), y = Mathf::TruncToInt(pos.y);
    if (!InGrid(x, y)) {
        Debug::LogWarning("saved table outside the grid at " + std::to_string(x) + "," + std::to_string(y) +
                          ", skipped");
        return;
    }
    if (!IsEmptyPos(x, y)) {
        Debug::Log("WTF?");
        return;
    }
    if (!tablePrefab) return;
    GameObject* copy = Instantiate(*tablePrefab, gameObject,
                                   {pos.x + kObjectOffset, pos.y + kObjectOffset, 0});
    copy->SetActive(true);
    Grid& cell = grid[x][y];
    cell.table = copy->GetComponent<TableComponnent>();
    if (cell.table) cell.table->SetTable(table, items, ammount, rotate, false);
    SetTableCollider(x, y);
    cell.type = GridType::table;
    cell.obj = copy;
    if (cell.table) {
        cell.table->SetSprite();
        // Set separately because SetTable has no argument for it.
        cell.table->autoRefill = autoRefill;
    }
}

void CreateGrid::SetTableCollider(int32_t x, int32_t y) {
    if (Grid* c = Cell(x, y); c && c->boxCollider) c->boxCollider->size = kOccupiedCollider;
}

void CreateGrid::SetEmptyCollider(int32_t x, int32_t y) {
    if (Grid* c = Cell(x, y); c && c->boxCollider) c->boxCollider->size = kEmptyCollider;
}

// A grid of size 0, or one not built yet, counts as full, since IsEmptyPos is false where there is
// no cell.
bool CreateGrid::IsGridFull() const {
    for (int32_t x = 0; x < xSize; ++x)
        for (int32_t y = 0; y < ySize; ++y)
            if (IsEmptyPos(x, y)) return false;
    return true;
}

// False outside the grid too, so LoadTable, FindFreeCell and EditGrid::MoveIt can rely on a true
// result meaning that the cell exists.
bool CreateGrid::IsEmptyPos(int32_t x, int32_t y) const {
    const Grid* c = Cell(x, y);
    return c && c->type == GridType::nothing;
}

int32_t CreateGrid::GetTablesCount() const {
    int32_t n = 0;
    for (const auto& column : grid)
        for (const auto& cell : column)
            if (cell.type == GridType::table) ++n;
    return n;
}

int32_t CreateGrid::GetDecorationsCount() const {
    int32_t n = 0;
    for (const auto& column : grid)
        for (const auto& cell : column)
            if (cell.type == GridType::decor) ++n;
    return n;
}

// Adds up popularity per placed decoration, so two of the same kind count twice; one without its
// Decoration adds nothing.
int32_t CreateGrid::GetDecorationsPoints() const {
    int32_t points = 0;
    for (const auto& column : grid)
        for (const auto& cell : column)
            if (cell.type == GridType::decor && cell.decoration && cell.decoration->decor)
                points += cell.decoration->decor->popularity;
    return points;
}

// Lists each product once, in the order the columns are scanned. Tables without a product share a
// single null entry, which callers have to expect.
std::vector<Items*> CreateGrid::GetItemsList() const {
    std::vector<Items*> list;
    for (const auto& column : grid)
        for (const auto& cell : column) {
            if (cell.type != GridType::table || !cell.table) continue;
            Items* product = cell.table->item;
            if (std::find(list.begin(), list.end(), product) == list.end()) list.push_back(product);
        }
    return list;
}

void CreateGrid::SellItem(int32_t x, int32_t y) {
    Grid* cell = Cell(x, y);
    if (!cell || cell->type != GridType::table || !cell->table) return;
    // The refund flies to the wallet as coins; the wallet is saved with what they carry, in one
    // go with the floor that no longer holds the table.
    SaveTogether together;
    // Runs while the cell still holds the table, so the stock is sold before its table is gone.
    Links::Call(Links::sellAllProducts);
    TableComponnent* t = cell->table;
    if (CoinsController::instance)
        CoinsController::instance->SetCoin(t->transform().position(),
                                           MoneyController::GetRefundPrice(t->table ? t->table->price : 0));
    // The object is switched off, not destroyed. The record is reset before saveGrid runs, so the
    // saved floor no longer has the table.
    t->gameObject->SetActive(false);
    cell->ResetCell();
    SetEmptyCollider(x, y);
    if (MoneyController::instance) MoneyController::instance->Save();
    Links::Call(Links::saveGrid);
}

void CreateGrid::SellDecor(int32_t x, int32_t y) {
    Grid* cell = Cell(x, y);
    if (!cell || cell->type != GridType::decor || !cell->decoration) return;
    // Has to live until both saves below are done, so it is declared before them and ends with the
    // function.
    SaveTogether together;
    DecorComponent* d = cell->decoration;
    if (CoinsController::instance)
        CoinsController::instance->SetCoin(d->transform().position(),
                                           MoneyController::GetRefundPrice(d->decor ? d->decor->price : 0));
    d->gameObject->SetActive(false);
    cell->ResetCell();
    SetEmptyCollider(x, y);
    if (MoneyController::instance) MoneyController::instance->Save();
    Links::Call(Links::saveGrid);
}

// The caller must make sure that the target is empty, as EditGrid::MoveIt does, because its record
// is overwritten. Colliders and cell sprites are not carried over, since they belong to the fixed
// cells. Equal positions return early; otherwise the reset of `from` would wipe the object just
// written.
void CreateGrid::MoveCell(Vector2Int lastPos, Vector2Int newPos) {
    Grid* from = Cell(lastPos.x, lastPos.y);
    Grid* to = Cell(newPos.x, newPos.y);
    if (!from || !to || from == to) return;
    to->type = from->type;
    to->obj = from->obj;
    to->table = from->table;
    to->decoration = from->decoration;
    if (to->obj)
        to->obj->transform().localPosition = {static_cast<float>(newPos.x) + kObjectOffset,
                                              static_cast<float>(newPos.y) + kObjectOffset, 0};
    from->ResetCell();
    SetTableCollider(newPos.x, newPos.y);
    SetEmptyCollider(lastPos.x, lastPos.y);
}
