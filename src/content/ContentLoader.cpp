/*
 * Turns eight JSON files into the records of a ContentStore. LoadAll reads and parses one file at
 * a time and hands the document to its loader, which walks the entries and pulls fields out
 * through small typed readers. A reader that meets a wrong value reports it through Problem and
 * returns a fallback or skips the value, so loading goes on and one run gathers many problems. The
 * members file_ and entry_ say where a problem belongs, so they must be set before the fields they
 * cover are read. Records refer to each other by pointer, found by asset name, so the order of the
 * files matters.
 */
#include "content/ContentLoader.h"

#include <limits>

#include "content/ContentStore.h"
#include "platform/AssetReader.h"
#include "platform/FileIO.h"

using nlohmann::json;

namespace {
const char* TypeName(const json& v) { return v.type_name(); }

// "#RRGGBB" or "#RRGGBBAA".
bool ParseHexColor(const std::string& text, Color& out) {
    // Both lengths include the '#': 7 is six digits, 9 is eight. On any failure `out` is left as
    // it was, so the caller must not use it after false.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 255, so a six-digit colour, which never reaches v[3], comes out opaque.
    unsigned v[4] = {0, 0, 0, 255};
    // Digit pair i sits at text[1 + 2i] and text[2 + 2i]. With 7 characters i runs 0 to 2, with 9
    // it runs 0 to 3, so v is never overrun. "#FF8000" gives 255, 128, 0 and the preset 255, which
    // become 1, about 0.502, 0 and 1.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned byte = 0;
        for (size_t k = 1 + i * 2; k < 3 + i * 2; ++k) {
            char c = text[k];
            // 16 is no hex digit, so it marks a bad character for the test below; upper and lower
            // case may be mixed.
            unsigned d = (c >= '0' && c <= '9') ? unsigned(c - '0')
                         : (c >= 'a' && c <= 'f') ? unsigned(c - 'a' + 10)
                         : (c >= 'A' && c <= 'F') ? unsigned(c - 'A' + 10)
                                                  : 16u;
            if (d > 15) return false;
            byte = byte * 16 + d;
        }
        v[i] = byte;
    }
    out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}
}  // namespace

// Returns false only when a file could not be read, parsed or was not an object. Bad fields inside
// a readable file leave the result true and are found only in the store's problem list. The
// loaders append to the store without emptying it, so a second call on the same store would add
// the records again.
bool ContentLoader::LoadAll(const std::string& contentDir) {
    struct FileStep {
        const char* name;
        void (ContentLoader::*load)(const json&);
    };
    // Tables come first: everything after them refers to tables and products by asset name.
    const FileStep steps[] = {
        {"tables.json", &ContentLoader::LoadTables},
        {"decorations.json", &ContentLoader::LoadDecorations},
        {"shops.json", &ContentLoader::LoadShops},
        {"unlockables.json", &ContentLoader::LoadUnlockables},
        {"achievements.json", &ContentLoader::LoadAchievements},
        {"bundles.json", &ContentLoader::LoadBundles},
        {"customers.json", &ContentLoader::LoadCustomers},
        {"scene.json", &ContentLoader::LoadScene},
    };
    bool ok = true;
    for (const auto& step : steps) {
        json doc;
        // A failed file does not stop the others. Their references to its records are then
        // reported as unknown too, so one missing tables.json can bring a long list of follow-up
        // problems.
        if (!ReadFile(contentDir, step.name, doc)) {
            ok = false;
            continue;
        }
        // ReadFile left "(file)" here. Empty means the same to Problem, and each loader replaces
        // it as it reaches an entry.
        entry_.clear();
        (this->*step.load)(doc);
    }
    file_.clear();
    entry_.clear();
    return ok;
}

// Sets file_ and entry_ first, so even a failure to open the file is reported under its own name.
// The document is fit for use only when this returns true.
bool ContentLoader::ReadFile(const std::string& dir, const std::string& file, json& out) {
    file_ = file;
    entry_ = "(file)";
    std::string text, why;
    if (!Assets::ReadFile(FileIO::Join(dir, file), text, &why)) {
        Problem(why == "missing" ? "file is missing" : "file is unreadable (" + why + ")");
        return false;
    }
    // The last argument turns exceptions off: a syntax error yields a discarded value, which must
    // be tested before anything else touches it.
    out = json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        Problem("not valid JSON");
        return false;
    }
    // The loaders look fields up by key and CheckKeys walks keys, which only an object has; a
    // top-level list has to be stopped here.
    if (!out.is_object()) {
        Problem("the file must hold one JSON object");
        return false;
    }
    return true;
}

// Only records the problem and returns, so each caller must itself choose what to do next: use a
// fallback, skip the value or leave the loader.
void ContentLoader::Problem(const std::string& message) {
    store_.loadProblems_.push_back({file_, entry_.empty() ? "(file)" : entry_, message});
}

// Catches misspelt fields, which the readers would otherwise take for absent ones and quietly
// replace by defaults. `obj` must be a JSON object, because the iterator's key() throws on other
// kinds; callers test that first. A new field needs its name both in the list passed here and in
// the read itself.
void ContentLoader::CheckKeys(const json& obj, std::initializer_list<const char*> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool found = false;
        for (const char* k : known)
            if (it.key() == k) found = true;
        if (!found) Problem("unknown field \"" + it.key() + "\"");
    }
}

// For lists that must be present. Null means the problem is already reported, so callers just
// leave. The pointer leads into `doc` and is good only while that document lives.
const json* ContentLoader::ArrayOf(const json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end()) {
        Problem(std::string("missing list \"") + key + "\"");
        return nullptr;
    }
    if (!it->is_array()) {
        Problem(std::string("\"") + key + "\" must be a list, not " + TypeName(*it));
        return nullptr;
    }
    return &*it;
}

// An absent key gives the fallback silently; a present but unusable one gives it with a problem.
// 12 is accepted, 12.0 is refused because JSON parsing makes it a floating-point number, and
// 3000000000 is refused because it exceeds 2147483647. Callers that need the key to be present
// must check that themselves.
int ContentLoader::Int(const json& obj, const char* key, int fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number_integer()) {
        Problem(std::string("\"") + key + "\" must be a whole number, not " + it->dump());
        return fallback;
    }
    // A number beyond the signed 64-bit range arrives unsigned; it cannot fit either.
    bool huge = it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max());
    // For a huge value the 0 is only a placeholder that avoids a conversion which could wrap round
    // to a negative number; the `huge` test below still refuses it.
    auto v = huge ? int64_t(0) : it->get<int64_t>();
    if (huge || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        Problem(std::string("\"") + key + "\" does not fit a 32-bit integer: " + it->dump());
        return fallback;
    }
    return static_cast<int>(v);
}

// Whole numbers are accepted as well, so 2 and 2.0 read alike. Absent and mistyped keys behave as
// in Int.
float ContentLoader::Float(const json& obj, const char* key, float fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number()) {
        Problem(std::string("\"") + key + "\" must be a number, not " + it->dump());
        return fallback;
    }
    return it->get<float>();
}

bool ContentLoader::Bool(const json& obj, const char* key, bool fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) {
        Problem(std::string("\"") + key + "\" must be true or false, not " + it->dump());
        return fallback;
    }
    return it->get<bool>();
}

// Follows the same rule as Int: no conversion is tried, so a number where text belongs is reported
// and the fallback used.
std::string ContentLoader::String(const json& obj, const char* key, const std::string& fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_string()) {
        Problem(std::string("\"") + key + "\" must be text, not " + it->dump());
        return fallback;
    }
    return it->get<std::string>();
}

// Reports nothing, so that Vec3 and Vec3List can each word the problem with their own field or
// entry number. `out` is written only on success.
bool ContentLoader::ParseVec3(const json& v, Vector3& out) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3) return false;
    for (const auto& c : v)
        if (!c.is_number()) return false;
    // Two numbers are a flat position: [3, 4] becomes (3, 4, 0).
    out = {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.f};
    return true;
}

Vector3 ContentLoader::Vec3(const json& obj, const char* key, Vector3 fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    Vector3 v;
    if (!ParseVec3(*it, v)) {
        Problem(std::string("\"") + key + "\" must be [x, y] or [x, y, z], not " + it->dump());
        return fallback;
    }
    return v;
}

// An absent key gives an empty list without a problem; callers that need positions must look at
// the size.
std::vector<Vector3> ContentLoader::Vec3List(const json& obj, const char* key) {
    std::vector<Vector3> out;
    auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_array()) {
        Problem(std::string("\"") + key + "\" must be a list of [x, y, z]");
        return out;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        Vector3 v;
        if (!ParseVec3((*it)[i], v)) {
            Problem(std::string("\"") + key + "\" entry " + std::to_string(i) + " must be [x, y] or [x, y, z], not " +
                    (*it)[i].dump());
            // The bad entry is dropped, so those behind it move up: if entry 1 of three is bad,
            // the authored entry 2 ends at index 1. The problem text keeps the authored index.
            continue;
        }
        out.push_back(v);
    }
    return out;
}

// Accepts hex text or a list of three or four numbers. Each badly formed value, whatever its kind,
// falls through to the single problem at the end.
Color ContentLoader::ColorValue(const json& obj, const char* key, Color fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    Color c;
    if (it->is_string()) {
        if (ParseHexColor(it->get<std::string>(), c)) return c;
    } else if (it->is_array() && (it->size() == 3 || it->size() == 4)) {
        bool numbers = true;
        for (const auto& x : *it) numbers = numbers && x.is_number();
        // List channels are taken as written, neither divided by 255 nor clamped: full red is [1,
        // 0, 0], while [255, 0, 0] would keep 255. Three numbers get alpha 1, matching the
        // six-digit hex form.
        if (numbers)
            return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                    it->size() == 4 ? (*it)[3].get<float>() : 1.f};
    }
    Problem(std::string("\"") + key + "\" must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], not " + it->dump());
    return fallback;
}

// Gives null for a wrong type, an empty name and an unknown name, so the records can hold null
// sprites. `what` is the start of the problem text and must name the field or list position.
SpriteRef ContentLoader::SpriteByName(const json& value, const std::string& what) {
    if (!value.is_string()) {
        Problem(what + " must be a sprite name, not " + value.dump());
        return nullptr;
    }
    const auto name = value.get<std::string>();
    // An empty name is a way to ask for no sprite, so unlike an unknown name it is not reported.
    if (name.empty()) return nullptr;
    if (!sprites_.Has(name)) {
        Problem(what + " names unknown sprite \"" + name + "\"");
        return nullptr;
    }
    return sprites_.Find(name);
}

// An absent key is also a silent null; a sprite that must exist has to be checked for elsewhere.
SpriteRef ContentLoader::SpriteField(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    return SpriteByName(*it, std::string("\"") + key + "\"");
}

// Here an absent list is a problem, because there is no fallback curve. Keys are returned in
// authored order; sorting is left to AnimationCurve.
std::vector<Keyframe> ContentLoader::Curve(const json& obj, const char* key) {
    std::vector<Keyframe> keys;
    auto it = obj.find(key);
    if (it == obj.end()) {
        Problem(std::string("missing curve \"") + key + "\"");
        return keys;
    }
    if (!it->is_array()) {
        Problem(std::string("curve \"") + key + "\" must be a list of keys");
        return keys;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        const auto& k = (*it)[i];
        // A key is [time, value, inTangent, outTangent] or an object with those names.
        Keyframe ck;
        bool good = false;
        // Two numbers or four, nothing between: with three it would be unclear which tangent is
        // meant. [0, 5] sets time and value and leaves both tangents at the defaults of Keyframe.
        if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
            good = true;
            for (const auto& x : k) good = good && x.is_number();
            if (good) {
                ck.time = k[0].get<float>();
                ck.value = k[1].get<float>();
                if (k.size() == 4) {
                    ck.inTangent = k[2].get<float>();
                    ck.outTangent = k[3].get<float>();
                }
            }
        } else if (k.is_object() && k.contains("time") && k.contains("value")) {
            // Having both names is enough to keep the key. A mistyped member is then reported by
            // Float and read as 0, so the key is not dropped as a bad list is.
            good = true;
            ck.time = Float(k, "time", 0);
            ck.value = Float(k, "value", 0);
            ck.inTangent = Float(k, "inTangent", 0);
            ck.outTangent = Float(k, "outTangent", 0);
        }
        if (!good) {
            Problem(std::string("curve \"") + key + "\" key " + std::to_string(i) +
                    " must be [time, value, inTangent, outTangent], not " + k.dump());
            continue;
        }
        keys.push_back(ck);
    }
    return keys;
}

// Reports an absent list, whereas StringList and Vec3List let it pass. Entries that are not whole
// numbers are dropped, which shifts later ones forward.
std::vector<int> ContentLoader::IntList(const json& obj, const char* key) {
    std::vector<int> out;
    auto it = obj.find(key);
    if (it == obj.end()) {
        Problem(std::string("missing list \"") + key + "\"");
        return out;
    }
    if (!it->is_array()) {
        Problem(std::string("\"") + key + "\" must be a list of whole numbers");
        return out;
    }
    for (const auto& v : *it) {
        if (!v.is_number_integer()) {
            Problem(std::string("\"") + key + "\" holds " + v.dump() + ", not a whole number");
            continue;
        }
        out.push_back(v.get<int>());
    }
    return out;
}

// Absent means empty and is no problem, so a bundle can list only tables or only products. Only
// the type is checked here; whether a name exists is up to the caller.
std::vector<std::string> ContentLoader::StringList(const json& obj, const char* key) {
    std::vector<std::string> out;
    auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_array()) {
        Problem(std::string("\"") + key + "\" must be a list of names");
        return out;
    }
    for (const auto& v : *it) {
        if (!v.is_string()) {
            Problem(std::string("\"") + key + "\" holds " + v.dump() + ", not a name");
            continue;
        }
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Resolves one name to a pointer and returns true only if that worked. `out` is cleared first, so
// after false it is empty and never holds a leftover from the caller. The tables, products and
// decorations it looks for must already be loaded.
bool ContentLoader::Reference(const json& value, ContentRef& out, bool allowDecor) {
    // {"table": "Asset"}, {"item": "Asset"} or, for rewards, {"decor": "Asset"}.
    out = {};
    if (!value.is_object()) {
        Problem("a reference must be {\"table\": name} or {\"item\": name}, not " + value.dump());
        return false;
    }
    // Counts the kinds named, not the ones found. One unknown name thus gives a single problem,
    // and {"table": "A", "item": "B"} is refused even if both exist.
    int kinds = 0;
    if (auto t = value.find("table"); t != value.end()) {
        ++kinds;
        // A name that is not text is turned into its JSON form, so the problem can show what was
        // written.
        auto name = t->is_string() ? t->get<std::string>() : t->dump();
        out.table = store_.FindTable(name);
        if (!out.table) Problem("refers to unknown table \"" + name + "\"");
    }
    if (auto t = value.find("item"); t != value.end()) {
        ++kinds;
        auto name = t->is_string() ? t->get<std::string>() : t->dump();
        out.item = store_.FindItem(name);
        if (!out.item) Problem("refers to unknown product \"" + name + "\"");
    }
    if (auto t = value.find("decor"); t != value.end()) {
        ++kinds;
        auto name = t->is_string() ? t->get<std::string>() : t->dump();
        if (!allowDecor) {
            Problem("a requirement must name a table or a product, not the decoration \"" + name + "\"");
        } else {
            out.decor = store_.FindDecoration(name);
            if (!out.decor) Problem("refers to unknown decoration \"" + name + "\"");
        }
    }
    // Covers none as well as several. Clearing `out` keeps a doubly named reference from passing
    // on whichever records were found.
    if (kinds != 1) {
        Problem("a reference must name exactly one record, not " + value.dump());
        out = {};
        return false;
    }
    // One kind was named, but an unknown name or a decoration that is not allowed leaves `out`
    // empty, and both were reported above.
    return !out.empty();
}

// Loads the tables and, nested in each, its products. A product gets a pointer to its table and
// the table gets one to the product, so both directions are set here and must stay in step.
void ContentLoader::LoadTables(const json& doc) {
    CheckKeys(doc, {"tables"});
    const json* list = ArrayOf(doc, "tables");
    if (!list) return;
    for (size_t ti = 0; ti < list->size(); ++ti) {
        const json& e = (*list)[ti];
        // The position serves as the label until the asset name is known; problems after that
        // carry the name.
        entry_ = "table " + std::to_string(ti);
        if (!e.is_object()) {
            Problem("must be an object");
            continue;
        }
        // The record joins the store before its fields are read, so one with bad fields still
        // keeps its place. Its address goes into lists, sets and products, which means the
        // container must not move its elements as it grows.
        Table& t = store_.tables_.emplace_back();
        store_.tableList_.push_back(&t);
        t.assetName = String(e, "asset", "");
        if (t.assetName.empty()) Problem("missing \"asset\" name");
        else entry_ = t.assetName;
        // Runs after entry_ has taken the asset name, so an unknown field is reported under the
        // name an author can search for.
        CheckKeys(e, {"asset", "ID", "Name", "ProductName", "price", "locked", "Icon", "EmptySprite", "layerSprites",
                      "layerPos", "slots", "products"});
        // An absent ID reads as 0, the value that RepairIDs in ContentChecker.h replaces.
        t.ID = Int(e, "ID", 0);
        // The record's own initial value is the fallback, so the default stays defined in one
        // place, the record type.
        t.Name = String(e, "Name", t.Name);
        // The achievements read "Sell any " and this name: without one in the content the
        // table's own name reads better than the placeholder.
        t.ProductName = String(e, "ProductName", t.Name);
        t.price = Int(e, "price", 0);
        // Locked is the default: an absent or mistyped flag counts as true. Only an explicit false
        // puts the table in the set, which alone carries this state.
        if (!Bool(e, "locked", true)) store_.unlockedTables_.insert(&t);
        t.Icon = SpriteField(e, "Icon");
        t.EmptySprite = SpriteField(e, "EmptySprite");
        // JSON object keys are text, so the integer keys of the map have to be parsed from it.
        if (auto ls = e.find("layerSprites"); ls != e.end()) {
            if (!ls->is_object()) {
                Problem("\"layerSprites\" must map keys to lists of sprite names");
            } else {
                for (auto it = ls->begin(); it != ls->end(); ++it) {
                    int key = 0;
                    try {
                        size_t used = 0;
                        key = std::stoi(it.key(), &used);
                        // stoi stops at the first character it cannot use: "2a" would give 2 with
                        // used at 1, while the key has 2 characters. The throw sends that case
                        // down the same path as text without digits or a number too large for int.
                        if (used != it.key().size()) throw std::invalid_argument("key");
                    } catch (const std::exception&) {
                        Problem("\"layerSprites\" key \"" + it.key() + "\" is not a whole number");
                        continue;
                    }
                    LayerTable& layer = t.layerSprites[key];
                    if (!it->is_array()) {
                        Problem("\"layerSprites\" entry " + it.key() + " must be a list of sprite names");
                        continue;
                    }
                    // An unknown sprite is added as null instead of being skipped, so the layers
                    // behind it keep their index.
                    for (size_t k = 0; k < it->size(); ++k)
                        layer.layers.push_back(
                            SpriteByName((*it)[k], "layer " + std::to_string(k) + " of key " + it.key()));
                }
            }
        }
        t.layerPos = Vec3List(e, "layerPos");

        // Products of one kind usually share the slot layout of the table; a product may still
        // bring its own.
        std::vector<Vector3> slotPositions;
        // Scale 1 on each axis applies when the table gives none; together with the positions it
        // is the default for the products below.
        Vector3 slotScale{1, 1, 1};
        if (auto s = e.find("slots"); s != e.end()) {
            if (!s->is_object()) {
                Problem("\"slots\" must be an object with \"positions\" and \"scale\"");
            } else {
                CheckKeys(*s, {"positions", "scale"});
                slotPositions = Vec3List(*s, "positions");
                slotScale = Vec3(*s, "scale", slotScale);
            }
        }
        // The loop overwrites entry_ for each product, so the table's label is kept to build paths
        // such as "Shelf/product 2" and then "Shelf/Milk".
        const std::string tableEntry = entry_;
        const json* products = ArrayOf(e, "products");
        if (!products) continue;
        for (size_t pi = 0; pi < products->size(); ++pi) {
            const json& p = (*products)[pi];
            entry_ = tableEntry + "/product " + std::to_string(pi);
            if (!p.is_object()) {
                Problem("must be an object");
                continue;
            }
            // Products of all tables share one container, and the address is kept in several
            // places, so it must stay valid as later tables add theirs.
            Items& item = store_.items_.emplace_back();
            store_.itemList_.push_back(&item);
            item.assetName = String(p, "asset", "");
            if (item.assetName.empty()) Problem("missing \"asset\" name");
            else entry_ = tableEntry + "/" + item.assetName;
            CheckKeys(p, {"asset", "ID", "Name", "price", "locked", "Icon", "sprites", "productSprite", "scale",
                          "positions", "capacity"});
            item.ID = Int(p, "ID", 0);
            item.table = &t;
            t.tableItems.push_back(&item);
            item.Name = String(p, "Name", item.Name);
            item.price = Int(p, "price", 0);
            if (!Bool(p, "locked", true)) store_.unlockedItems_.insert(&item);
            item.Icon = SpriteField(p, "Icon");
            // Icon must be read before this line. It steps in only when the key is absent; a
            // productSprite that is present but empty or unknown stays null.
            item.productSprite = p.contains("productSprite") ? SpriteField(p, "productSprite") : item.Icon;
            if (auto sp = p.find("sprites"); sp != p.end()) {
                if (!sp->is_array()) Problem("\"sprites\" must be a list of sprite names");
                else
                    for (size_t k = 0; k < sp->size(); ++k)
                        item.sprites.push_back(SpriteByName((*sp)[k], "\"sprites\" entry " + std::to_string(k)));
            }
            // A product's own scale wins over the table's slot scale, whether or not it also
            // brings its own positions.
            item.scale = Vec3(p, "scale", slotScale);
            // Own positions replace the slots of the table entirely, and capacity is then not
            // read.
            if (p.contains("positions")) {
                item.positions = Vec3List(p, "positions");
            } else {
                // Capacity takes the first slots of the table. With 6 slots, an absent capacity
                // uses all 6 and 4 uses the first four; 8 is reported and cut to 6, and -1 is
                // reported and raised to 0.
                int capacity = Int(p, "capacity", static_cast<int>(slotPositions.size()));
                if (capacity < 0 || capacity > static_cast<int>(slotPositions.size())) {
                    Problem("\"capacity\" " + std::to_string(capacity) + " needs more than the " +
                            std::to_string(slotPositions.size()) + " slot positions of its table");
                    capacity = std::max(0, std::min(capacity, static_cast<int>(slotPositions.size())));
                }
                // The range check above is what keeps this iterator inside slotPositions. The
                // positions are copied, so products do not share them.
                item.positions.assign(slotPositions.begin(), slotPositions.begin() + capacity);
            }
        }
    }
}

// Follows the pattern of LoadTables without nesting. It must run before LoadAchievements, whose
// rewards may name decorations.
void ContentLoader::LoadDecorations(const json& doc) {
    CheckKeys(doc, {"decorations"});
    const json* list = ArrayOf(doc, "decorations");
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        entry_ = "decoration " + std::to_string(i);
        if (!e.is_object()) {
            Problem("must be an object");
            continue;
        }
        Decoration& d = store_.decors_.emplace_back();
        store_.decorList_.push_back(&d);
        d.assetName = String(e, "asset", "");
        if (d.assetName.empty()) Problem("missing \"asset\" name");
        else entry_ = d.assetName;
        CheckKeys(e, {"asset", "ID", "Name", "popularity", "price", "locked", "Icon", "decorPos", "decorScale"});
        d.ID = Int(e, "ID", 0);
        d.Name = String(e, "Name", d.Name);
        d.popularity = Int(e, "popularity", d.popularity);
        d.price = Int(e, "price", 0);
        // As with tables, only an explicit false unlocks.
        if (!Bool(e, "locked", true)) store_.unlockedDecors_.insert(&d);
        d.Icon = SpriteField(e, "Icon");
        d.decorPos = Vec3(e, "decorPos", d.decorPos);
        d.decorScale = Vec3(e, "decorScale", d.decorScale);
    }
}

// Overwrites only the bounds that are given; each absent one keeps the value already in `c`.
// Problems are filed under the entry being loaded, so the caller must have set entry_.
void ContentLoader::Camera(const json& obj, CameraBounds& c) {
    CheckKeys(obj, {"zoomOutMin", "zoomOutMax", "minXminZoom", "maxXminZoom", "minYminZoom", "maxYminZoom",
                    "minXmaxZoom", "maxXmaxZoom", "minYmaxZoom", "maxYmaxZoom", "startSize", "startX", "startY"});
    c.zoomOutMin = Float(obj, "zoomOutMin", c.zoomOutMin);
    c.zoomOutMax = Float(obj, "zoomOutMax", c.zoomOutMax);
    c.minXminZoom = Float(obj, "minXminZoom", c.minXminZoom);
    c.maxXminZoom = Float(obj, "maxXminZoom", c.maxXminZoom);
    c.minYminZoom = Float(obj, "minYminZoom", c.minYminZoom);
    c.maxYminZoom = Float(obj, "maxYminZoom", c.maxYminZoom);
    c.minXmaxZoom = Float(obj, "minXmaxZoom", c.minXmaxZoom);
    c.maxXmaxZoom = Float(obj, "maxXmaxZoom", c.maxXmaxZoom);
    c.minYmaxZoom = Float(obj, "minYmaxZoom", c.minYmaxZoom);
    c.maxYmaxZoom = Float(obj, "maxYmaxZoom", c.maxYmaxZoom);
    c.startSize = Float(obj, "startSize", c.startSize);
    c.startX = Float(obj, "startX", c.startX);
    c.startY = Float(obj, "startY", c.startY);
}

// Shops name no other records, only sprites. The two points and the camera are asked for
// explicitly, while most other fields fall back in silence.
void ContentLoader::LoadShops(const json& doc) {
    CheckKeys(doc, {"shops"});
    const json* list = ArrayOf(doc, "shops");
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        entry_ = "shop " + std::to_string(i);
        if (!e.is_object()) {
            Problem("must be an object");
            continue;
        }
        ShopData& s = store_.shops_.emplace_back();
        store_.shopList_.push_back(&s);
        s.assetName = String(e, "asset", "");
        if (s.assetName.empty()) Problem("missing \"asset\" name");
        else entry_ = s.assetName;
        CheckKeys(e, {"asset", "Name", "sellProducts", "x", "y", "generateSquares", "price", "frontShopPoint",
                      "inShopPoint", "parentSprite", "floorSprite", "floorSquareSprite", "wallSprite", "frontSprite",
                      "doorSprite", "signSprite", "camera"});
        // Falls back to the asset name, not to a default of the record, so a shop without a
        // display name can still be told apart.
        s.Name = String(e, "Name", s.assetName);
        s.sellProducts = Int(e, "sellProducts", 0);
        s.x = Int(e, "x", 0);
        s.y = Int(e, "y", 0);
        s.generateSquares = Bool(e, "generateSquares", false);
        s.price = Int(e, "price", s.price);
        // Vec3 is silent about an absent key, so these two points are tested by hand. Loading
        // still goes on with the record's defaults.
        if (!e.contains("frontShopPoint")) Problem("missing \"frontShopPoint\"");
        if (!e.contains("inShopPoint")) Problem("missing \"inShopPoint\"");
        s.frontShopPoint = Vec3(e, "frontShopPoint", s.frontShopPoint);
        s.inShopPoint = Vec3(e, "inShopPoint", s.inShopPoint);
        s.parentSprite = SpriteField(e, "parentSprite");
        s.floorSprite = SpriteField(e, "floorSprite");
        s.floorSquareSprite = SpriteField(e, "floorSquareSprite");
        s.wallSprite = SpriteField(e, "wallSprite");
        s.frontSprite = SpriteField(e, "frontSprite");
        s.doorSprite = SpriteField(e, "doorSprite");
        s.signSprite = SpriteField(e, "signSprite");
        // An absent camera and one of the wrong type get different problems, and either way the
        // shop keeps its default bounds.
        if (auto c = e.find("camera"); c != e.end()) {
            if (c->is_object()) Camera(*c, s.camera);
            else Problem("\"camera\" must be an object");
        } else {
            Problem("missing \"camera\" bounds");
        }
    }
}

void ContentLoader::LoadUnlockables(const json& doc) {
    CheckKeys(doc, {"unlockables"});
    const json* list = ArrayOf(doc, "unlockables");
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        entry_ = "unlockable " + std::to_string(i);
        if (!e.is_object()) {
            Problem("must be an object");
            continue;
        }
        Unlockable& u = store_.unlockables_.emplace_back();
        store_.unlockList_.push_back(&u);
        u.name = String(e, "name", "");
        // These entries have a name and no asset field. A nameless one is not reported here and
        // keeps its position as its label.
        if (!u.name.empty()) entry_ = u.name;
        CheckKeys(e, {"name", "icon", "price", "popularity", "unlocked", "parentName", "parentSprite",
                      "parentPosition"});
        u.icon = SpriteField(e, "icon");
        u.price = Int(e, "price", 0);
        u.popularity = Int(e, "popularity", 0);
        // The flag has the opposite sense of "locked" elsewhere and lives in the record itself,
        // not in a set of the store. The default comes to the same: not unlocked.
        u.unlocked = Bool(e, "unlocked", false);
        u.parentName = String(e, "parentName", "");
        u.parentSprite = SpriteField(e, "parentSprite");
        u.parentPosition = Vec3(e, "parentPosition", u.parentPosition);
    }
}

// Loads the achievements and then the marker record. Tables, products and decorations must be in
// the store by now, because requirements and rewards are resolved to pointers on the spot.
void ContentLoader::LoadAchievements(const json& doc) {
    CheckKeys(doc, {"achievements", "marker"});
    // No early return when the list is missing, since the marker below has to be set up in any
    // case.
    if (const json* list = ArrayOf(doc, "achievements")) {
        for (size_t i = 0; i < list->size(); ++i) {
            const json& e = (*list)[i];
            entry_ = "achievement " + std::to_string(i);
            if (!e.is_object()) {
                Problem("must be an object");
                continue;
            }
            Achievement& a = store_.achievements_.emplace_back();
            store_.achievementList_.push_back(&a);
            a.assetName = String(e, "asset", "");
            if (a.assetName.empty()) Problem("missing \"asset\" name");
            else entry_ = a.assetName;
            CheckKeys(e, {"asset", "ID", "toAchieve", "reward"});
            a.ID = Int(e, "ID", 0);
            if (const json* reqs = ArrayOf(e, "toAchieve")) {
                for (const json& r : *reqs) {
                    Achieve req;
                    if (r.is_object()) {
                        // A reference may share its object with the amount. Working on a copy
                        // without it keeps the amount out of the text that Reference quotes and
                        // leaves the document unchanged.
                        json refOnly = r;
                        refOnly.erase("ammount");
                        Reference(refOnly, req.achieve, false);
                        req.ammount = Int(r, "ammount", 0);
                    } else {
                        Problem("a requirement must be an object, not " + r.dump());
                    }
                    // Added even when the reference failed, so the list keeps its authored length
                    // and order. Code that walks it can therefore meet a requirement without a
                    // record.
                    a.toAchieve.push_back(req);
                }
            }
            if (const json* rewards = ArrayOf(e, "reward")) {
                for (const json& r : *rewards) {
                    ContentRef ref;
                    // Rewards may also name a decoration, hence the true. The result is ignored
                    // because a failed reference is already reported and is stored empty, as with
                    // requirements.
                    Reference(r, ref, true);
                    a.reward.push_back(ref);
                }
            }
        }
    }
    entry_ = "marker";
    // The marker is owned apart from the achievement list and is created before the document is
    // consulted, so it exists even when its section is absent or malformed.
    store_.noAchievement_ = std::make_unique<Achievement>();
    // Absent and not an object are handled alike, with one problem. Both paths end with the same
    // asset name if none is given.
    if (auto m = doc.find("marker"); m != doc.end() && m->is_object()) {
        CheckKeys(*m, {"asset", "ID"});
        store_.noAchievement_->assetName = String(*m, "asset", "NoAchievement");
        store_.noAchievement_->ID = Int(*m, "ID", 0);
    } else {
        Problem("missing \"marker\", the record that stands for an exhausted chain");
        store_.noAchievement_->assetName = "NoAchievement";
    }
}

// Bundles hold pointers to tables and products that are already loaded; the records themselves
// stay with the store.
void ContentLoader::LoadBundles(const json& doc) {
    CheckKeys(doc, {"bundles"});
    const json* list = ArrayOf(doc, "bundles");
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        entry_ = "bundle " + std::to_string(i);
        if (!e.is_object()) {
            Problem("must be an object");
            continue;
        }
        Bundles& b = store_.bundles_.emplace_back();
        store_.bundleList_.push_back(&b);
        b.assetName = String(e, "asset", "");
        if (b.assetName.empty()) Problem("missing \"asset\" name");
        else entry_ = b.assetName;
        CheckKeys(e, {"asset", "ID", "Name", "price", "free", "tables", "items"});
        b.ID = Int(e, "ID", 0);
        b.Name = String(e, "Name", b.Name);
        b.price = Int(e, "price", 0);
        b.free = Bool(e, "free", false);
        for (const auto& name : StringList(e, "tables")) {
            // An unknown name is reported and left out, so a bundle naming three tables, one of
            // them unknown, ends with two pointers and no null among them.
            if (Table* t = store_.FindTable(name)) b.tables.push_back(t);
            else Problem("refers to unknown table \"" + name + "\"");
        }
        for (const auto& name : StringList(e, "items")) {
            if (Items* p = store_.FindItem(name)) b.items.push_back(p);
            else Problem("refers to unknown product \"" + name + "\"");
        }
    }
}

// Fills one shared set of looks instead of a list of records. Heads and bodies differ only in
// their fields, so two local helpers serve the four lists.
void ContentLoader::LoadCustomers(const json& doc) {
    CheckKeys(doc, {"menHeads", "womenHeads", "menBody", "womenBody", "walkFrames", "walkFrameTime", "buyTime"});
    auto& looks = store_.customers_;
    auto heads = [&](const char* key, std::vector<AiHead>& out) {
        const json* list = ArrayOf(doc, key);
        if (!list) return;
        for (size_t i = 0; i < list->size(); ++i) {
            entry_ = std::string(key) + " " + std::to_string(i);
            const json& e = (*list)[i];
            if (!e.is_object()) {
                Problem("must be an object");
                continue;
            }
            CheckKeys(e, {"headFront", "headBack"});
            // The braces read the fields from left to right, so their order must match the members
            // of AiHead, and problems come out in that order. Absent sprites are stored as null.
            out.push_back({SpriteField(e, "headFront"), SpriteField(e, "headBack")});
        }
    };
    auto bodies = [&](const char* key, std::vector<AiBody>& out) {
        const json* list = ArrayOf(doc, key);
        if (!list) return;
        for (size_t i = 0; i < list->size(); ++i) {
            entry_ = std::string(key) + " " + std::to_string(i);
            const json& e = (*list)[i];
            if (!e.is_object()) {
                Problem("must be an object");
                continue;
            }
            CheckKeys(e, {"bodyFront", "bodyBack", "leg", "arm"});
            // The four values fill AiBody by position: front, back, leg, arm. Swapping two would
            // still compile, since they share one type.
            out.push_back(
                {SpriteField(e, "bodyFront"), SpriteField(e, "bodyBack"), SpriteField(e, "leg"), SpriteField(e, "arm")});
        }
    };
    heads("menHeads", looks.menHeads);
    heads("womenHeads", looks.womenHeads);
    bodies("menBody", looks.menBody);
    bodies("womenBody", looks.womenBody);
    // The remaining fields belong to the whole file; without this, their problems would carry the
    // label of the last body.
    entry_.clear();
    looks.walkFrames = Int(doc, "walkFrames", looks.walkFrames);
    looks.walkFrameTime = Float(doc, "walkFrameTime", looks.walkFrameTime);
    looks.buyTime = Float(doc, "buyTime", looks.buyTime);
}

// Fills the single settings object section by section. Most fields pass their current value as
// fallback, so a short file changes only what it names; the curves and the plain lists have no
// such fallback and are replaced.
void ContentLoader::LoadScene(const json& doc) {
    SceneSettings& s = store_.settings_;
    // Keeps the document as authored. The curves built below sort their keys, so the written order
    // survives only here.
    s.raw = doc;
    // Besides finding the section it sets entry_, so problems are filed under that section until
    // the next call. Fetch each section right before reading its fields.
    auto section = [&](const char* key) -> const json& {
        // Static because a reference to it is returned and outlives the call. Reading from it
        // makes the fields fall back as if each key were absent, so callers need no check. Curves
        // and integer lists still report: a missing "popularity" gives one problem for the section
        // and three for its curves.
        static const json empty = json::object();
        entry_ = key;
        auto it = doc.find(key);
        if (it == doc.end()) {
            Problem(std::string("missing section \"") + key + "\"");
            return empty;
        }
        if (!it->is_object()) {
            Problem(std::string("section \"") + key + "\" must be an object");
            return empty;
        }
        return *it;
    };
    // An absent gradient keeps its default silently. A pair is read end by end, so one bad colour
    // leaves only that end at its default.
    auto gradient = [&](const json& obj, const char* key, SceneSettings::Gradient& g) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_array() || it->size() != 2) {
            Problem(std::string("\"") + key + "\" must be a pair of colours");
            return;
        }
        // ColorValue reads by key, so the two list elements are wrapped in a small object.
        // Problems about them therefore name "from" or "to", not the gradient.
        json pair = {{"from", (*it)[0]}, {"to", (*it)[1]}};
        g.from = ColorValue(pair, "from", g.from);
        g.to = ColorValue(pair, "to", g.to);
    };

    const json& customers = section("customers");
    s.customerPoolSize = Int(customers, "poolSize", s.customerPoolSize);
    s.minSpeed = Float(customers, "minSpeed", s.minSpeed);
    s.maxSpeed = Float(customers, "maxSpeed", s.maxSpeed);
    s.streetStart = Vec3(customers, "streetStart", s.streetStart);
    s.streetEnd = Vec3(customers, "streetEnd", s.streetEnd);

    const json& pop = section("popularity");
    // Key order is checked on the authored lists; the curve itself keeps its keys sorted.
    s.curveForBuying = AnimationCurve(Curve(pop, "curveForBuying"));
    // An absent or malformed list leads to a curve built from no keys, after a problem has been
    // reported.
    s.curveForSpawnRate = AnimationCurve(Curve(pop, "curveForSpawnRate"));
    s.curveForMultipleItems = AnimationCurve(Curve(pop, "curveForMultipleItems"));
    s.chanceForBuying = Int(pop, "chanceForBuying", s.chanceForBuying);
    s.spawningRate = Float(pop, "spawningRate", s.spawningRate);
    s.buyingMultipleItemsChance = Int(pop, "buyingMultipleItemsChance", s.buyingMultipleItemsChance);

    const json& wallet = section("wallet");
    s.startMoney = Int(wallet, "startMoney", s.startMoney);
    s.startBitcoin = Int(wallet, "startBitcoin", s.startBitcoin);
    s.coinSpeed = Float(wallet, "coinSpeed", s.coinSpeed);
    s.coinPoolSize = Int(wallet, "coinPoolSize", s.coinPoolSize);

    const json& sale = section("sale");
    s.saleColor = ColorValue(sale, "saleColor", s.saleColor);
    s.saleTime = Float(sale, "saleTime", s.saleTime);
    s.premiumSaleTime = Float(sale, "premiumSaleTime", s.premiumSaleTime);

    const json& chests = section("chests");
    // The result replaces the list outright, so an absent key leaves it empty.
    s.goldenBoxPrice = IntList(chests, "goldenBoxPrice");
    s.goldenBoxPriceBtc = IntList(chests, "goldenBoxPriceBtc");
    s.actualGoal = Int(chests, "actualGoal", s.actualGoal);
    s.speedSlider = Float(chests, "speedSlider", s.speedSlider);
    s.lootCardSlots = Int(chests, "lootCardSlots", s.lootCardSlots);
    gradient(chests, "bronzeChest", s.bronzeChest);
    gradient(chests, "silverChest", s.silverChest);
    gradient(chests, "goldChest", s.goldChest);
    gradient(chests, "promoChest", s.promoChest);
    s.bronzeSlider = ColorValue(chests, "bronzeSlider", s.bronzeSlider);
    s.silverSlider = ColorValue(chests, "silverSlider", s.silverSlider);
    s.goldSlider = ColorValue(chests, "goldSlider", s.goldSlider);
    s.promoSlider = ColorValue(chests, "promoSlider", s.promoSlider);
    s.moneyIconColor = ColorValue(chests, "moneyIconColor", s.moneyIconColor);
    s.bitcoinIconColor = ColorValue(chests, "bitcoinIconColor", s.bitcoinIconColor);
    s.keysIconColor = ColorValue(chests, "keysIconColor", s.keysIconColor);
    gradient(chests, "keysGradient", s.keysGradient);
    gradient(chests, "moneyGradient", s.moneyGradient);
    gradient(chests, "bitcoinGradient", s.bitcoinGradient);
    gradient(chests, "tableGradient", s.tableGradient);
    gradient(chests, "itemGradient", s.itemGradient);
    gradient(chests, "decorGradient", s.decorGradient);
    s.moneySprite = SpriteField(chests, "moneySprite");
    s.keySprite = SpriteField(chests, "keySprite");
    s.btcSprite = SpriteField(chests, "btcSprite");

    const json& templates = section("templates");
    s.tableProductSlots = Int(templates, "tableProductSlots", s.tableProductSlots);
    s.tableLayerSlots = Int(templates, "tableLayerSlots", s.tableLayerSlots);
    s.gridSprite = SpriteField(templates, "gridSprite");
    s.coinSprite = SpriteField(templates, "coinSprite");
    s.bubbleSprite = SpriteField(templates, "bubbleSprite");
    s.correctSprite = SpriteField(templates, "correctSprite");
    s.wrongSprite = SpriteField(templates, "wrongSprite");
    // This key and the next differ only in the case of one letter. JSON keys are case-sensitive,
    // so they are two separate fields, each with its own sprite.
    s.questionMarkSprite = SpriteField(templates, "questionMarkSprite");
    s.questionmarkSprite = SpriteField(templates, "questionmarkSprite");
    s.streetSprite = SpriteField(templates, "streetSprite");
    s.sidewalkSprite = SpriteField(templates, "sidewalkSprite");

    const json& ui = section("ui");
    s.tableContentHeight = Float(ui, "tableContentHeight", s.tableContentHeight);
    s.decorContentHeight = Float(ui, "decorContentHeight", s.decorContentHeight);
    s.unlockContentHeight = Float(ui, "unlockContentHeight", s.unlockContentHeight);
    s.researchContentHeight = Float(ui, "researchContentHeight", s.researchContentHeight);
    s.colorLocked = ColorValue(ui, "colorLocked", s.colorLocked);
    s.colorUnlocked = ColorValue(ui, "colorUnlocked", s.colorUnlocked);
    s.watchedSlotColor = ColorValue(ui, "watchedSlotColor", s.watchedSlotColor);
    s.notWatchedSlotColor = ColorValue(ui, "notWatchedSlotColor", s.notWatchedSlotColor);
    s.carouselSpeed = Float(ui, "carouselSpeed", s.carouselSpeed);
    s.productButtons = Int(ui, "productButtons", s.productButtons);
    s.logoSprite = SpriteField(ui, "logoSprite");
    s.adCardSprite = SpriteField(ui, "adCardSprite");

    const json& sound = section("sound");
    // In this section "music" and "sound" are volumes, while the clips have keys of their own,
    // such as "musicClip" and "coin".
    s.musicVolume = Float(sound, "music", s.musicVolume);
    s.soundVolume = Float(sound, "sound", s.soundVolume);
    s.coinClip = String(sound, "coin", s.coinClip);
    s.buttonClip = String(sound, "button", s.buttonClip);
    s.buttonFillClip = String(sound, "buttonFill", s.buttonFillClip);
    // Clip names are only collected here, without a check that they exist. Unlike the single
    // clips, an absent list becomes empty instead of keeping a default.
    s.humanGood = StringList(sound, "humanGood");
    s.humanBad = StringList(sound, "humanBad");
    s.musicClip = String(sound, "musicClip", s.musicClip);
    entry_.clear();
}
