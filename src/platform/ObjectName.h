#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// The name of a scene object. A full floor has thousands of objects but only a few hundred
// different names ("Tile", "Label", "Product3" ...), so each name is kept once in a shared table
// and an object holds a pointer to it: 8 bytes instead of a 32-byte string. It reads like a
// const std::string; assigning a new text looks it up in the table. Names that no object holds
// any more leave the table. Scene objects live on the main thread, and so does this table.
class ObjectName {
public:
    explicit ObjectName(std::string_view text);
    // Implicit from a literal, so `owner ? owner->name : "?"` reads as it would with a string.
    ObjectName(const char* text) : ObjectName(std::string_view(text)) {}
    explicit ObjectName(const std::string& text) : ObjectName(std::string_view(text)) {}
    ObjectName(const ObjectName& o) : entry_(o.entry_) { ++entry_->refs; }
    ObjectName& operator=(const ObjectName& o);
    ObjectName& operator=(std::string_view text);
    ObjectName& operator=(const char* text) { return *this = std::string_view(text); }
    ObjectName& operator=(const std::string& text) { return *this = std::string_view(text); }
    ~ObjectName() { Release(entry_); }

    const std::string& str() const { return entry_->text; }
    operator const std::string&() const { return entry_->text; }
    operator std::string_view() const { return entry_->text; }
    const char* c_str() const { return entry_->text.c_str(); }
    const char* data() const { return entry_->text.data(); }
    size_t size() const { return entry_->text.size(); }
    size_t length() const { return entry_->text.size(); }
    bool empty() const { return entry_->text.empty(); }

    // Same text, same entry: names compare by pointer.
    friend bool operator==(const ObjectName& a, const ObjectName& b) { return a.entry_ == b.entry_; }
    friend bool operator==(const ObjectName& a, std::string_view b) { return a.entry_->text == b; }
    friend bool operator==(const ObjectName& a, const char* b) { return a.entry_->text == b; }
    friend std::string operator+(const ObjectName& a, std::string_view b) { return std::string(a.str()).append(b); }
    friend std::string operator+(std::string_view a, const ObjectName& b) { return std::string(a).append(b.str()); }
    friend std::string operator+(const ObjectName& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const ObjectName& b) { return a + b.str(); }

    // Different names in the table now (for tests and memory checks).
    static size_t TableSize();

private:
    struct Entry {
        std::string text;
        uint32_t refs;
    };
    static std::vector<Entry*>& Table();
    static Entry* Acquire(std::string_view text);
    static void Release(Entry* e);
    Entry* entry_;
};

std::ostream& operator<<(std::ostream& os, const ObjectName& name);
