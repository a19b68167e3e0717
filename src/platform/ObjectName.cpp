#include "platform/ObjectName.h"

#include <algorithm>
#include <ostream>
#include <vector>

// Sorted by text. A few hundred names: a sorted list is smaller than a hash table, and names are
// looked up only when an object is made or renamed (a copy of a template shares its names).
std::vector<ObjectName::Entry*>& ObjectName::Table() {
    static auto* table = new std::vector<Entry*>();  // outlives every object, even static ones
    return *table;
}

ObjectName::ObjectName(std::string_view text) : entry_(Acquire(text)) {}

ObjectName& ObjectName::operator=(const ObjectName& o) {
    ++o.entry_->refs;  // first, so that assigning a name to itself keeps it
    Release(entry_);
    entry_ = o.entry_;
    return *this;
}

ObjectName& ObjectName::operator=(std::string_view text) {
    if (entry_->text == text) return *this;
    Entry* e = Acquire(text);  // before the release: `text` may be this name's own text
    Release(entry_);
    entry_ = e;
    return *this;
}

ObjectName::Entry* ObjectName::Acquire(std::string_view text) {
    auto& table = Table();
    auto it = std::lower_bound(table.begin(), table.end(), text, [](const Entry* e, std::string_view t) { return e->text < t; });
    if (it != table.end() && (*it)->text == text) {
        ++(*it)->refs;
        return *it;
    }
    return *table.insert(it, new Entry{std::string(text), 1});
}

void ObjectName::Release(Entry* e) {
    if (--e->refs) return;
    auto& table = Table();
    auto it = std::lower_bound(table.begin(), table.end(), e->text, [](const Entry* x, const std::string& t) { return x->text < t; });
    if (it != table.end() && *it == e) table.erase(it);
    delete e;
}

size_t ObjectName::TableSize() { return Table().size(); }

std::ostream& operator<<(std::ostream& os, const ObjectName& name) { return os << name.str(); }
