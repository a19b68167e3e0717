/*
 * Checks JSON text more strictly than the parser alone: blank text, nesting depth, repeated member
 * names and number range. ParseJson builds a document and gives a reason on failure, and
 * CheckNumbers then walks such a document for the range. CheckSaved looks for the same things
 * during a single parse that builds nothing, and answers only yes or no. A rule changed on one
 * route has to change on the other.
 */
#include "platform/StoreFormat.h"

#include <climits>
#include <set>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/DiskWriter.h"
#include "platform/JsonDepth.h"

namespace StoreFormat {

DiskWriter& DirectWriter() {
    static DiskWriter direct(FileSystem::Real(), DiskWriter::Mode::Immediate);
    return direct;
}

std::string ErrText(int err) { return FileSystem::ReadErrorText(err); }

static bool TooDeep(std::string_view s) { return JsonNestedDeeperThan(s, kMaxDepth); }

// The file's text without its byte-order mark, or false with the reason it can't be parsed.
static bool Body(const std::string& bytes, std::string_view& body, std::string& why) {
    body = bytes;
    // `body` is a view into `bytes`, so it must not outlive it. A file holding only the mark is
    // left with nothing and counts as empty.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        why = "is empty";
        return false;
    }
    if (TooDeep(body)) {
        why = "is nested too deeply";
        return false;
    }
    return true;
}

// Limits the range, not the fraction: 0.5 passes, while 2147483647.5 is above INT_MAX and fails.
static bool FitsInt(double d) { return std::isfinite(d) && d >= INT_MIN && d <= INT_MAX; }

template <class Json>
static bool Parse(const std::string& bytes, Json& out, std::string& why) {
    std::string_view body;
    if (!Body(bytes, body, why)) return false;
    // A member given twice would silently keep one of the two values: such a file was not
    // written by us, so it counts as damaged.
    std::vector<std::set<std::string>> open;
    std::string twice;
    auto watch = [&](int, nlohmann::json::parse_event_t event, Json& parsed) {
        using E = nlohmann::json::parse_event_t;
        // One set of names per open object. In {"a":{"a":1},"a":2} the inner "a" goes into its own
        // set and passes, but the second outer "a" is already in the outer set and is noted in
        // `twice`.
        if (event == E::object_start) open.emplace_back();
        else if (event == E::object_end && !open.empty()) open.pop_back();
        else if (event == E::key && !open.empty() && twice.empty() && parsed.is_string() &&
                 !open.back().insert(parsed.template get<std::string>()).second)
            twice = parsed.template get<std::string>();
        // Returning false would drop the value from the document; the callback only watches.
        return true;
    };
    out = Json::parse(body.begin(), body.end(), watch, false);
    if (out.is_discarded()) {
        why = "is not valid JSON";
        return false;
    }
    if (!twice.empty()) {
        // dump() escapes control characters and adds quotes of its own. substr(1) and pop_back()
        // take those off, so the name a reads: has the member "a" twice.
        why = "has the member \"" + nlohmann::json(twice).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).substr(1);
        why.pop_back();
        why += "\" twice";
        // Resets the result to null, so a refused file leaves no half-trusted values with the
        // caller.
        out = Json();
        return false;
    }
    return true;
}

bool ParseJson(const std::string& bytes, nlohmann::json& out, std::string& why) { return Parse(bytes, out, why); }
bool ParseJson(const std::string& bytes, nlohmann::ordered_json& out, std::string& why) {
    return Parse(bytes, out, why);
}

// Returns "" when every number fits an int, else a reason naming the first misfit met. The walk
// uses its own stack instead of recursion.
std::string CheckNumbers(const nlohmann::ordered_json& value) {
    std::vector<const nlohmann::ordered_json*> todo{&value};
    while (!todo.empty()) {
        const nlohmann::ordered_json* v = todo.back();
        todo.pop_back();
        bool fits = true;
        if (v->is_number_float()) {
            double d = v->get<double>();
            fits = FitsInt(d);
        } else if (v->is_number_unsigned()) {
            // Unsigned has to be tested before integer, because is_number_integer() is true for
            // both. Read as int64_t, 18446744073709551615 would become -1 and pass.
            fits = v->get<uint64_t>() <= INT_MAX;
        } else if (v->is_number_integer()) {
            int64_t i = v->get<int64_t>();
            fits = i >= INT_MIN && i <= INT_MAX;
        } else if (v->is_structured()) {
            for (const auto& child : *v) todo.push_back(&child);
        }
        if (!fits) return "holds the number " + v->dump() + ", out of range";
    }
    return "";
}

namespace {
// Accepts what ParseJson and CheckNumbers together accept, event by event, without building the
// document: only the member names of the objects still open are held.
class SaveCheck : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    // A handler that returns false stops the parse, and sax_parse then returns false. Negative
    // integers arrive here, the others in number_unsigned.
    bool number_integer(number_integer_t i) override { return i >= INT_MIN && i <= INT_MAX; }
    bool number_unsigned(number_unsigned_t u) override { return u <= static_cast<number_unsigned_t>(INT_MAX); }
    bool number_float(number_float_t d, const string_t&) override { return FitsInt(d); }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        // `depth_` counts the open objects, while `open_` only grows. In [{"a":1},{"a":2}] both
        // objects use open_[0], and clearing it at the start keeps the second "a" from looking
        // repeated.
        if (depth_ == open_.size()) open_.emplace_back();
        open_[depth_++].clear();  // the sets of closed objects are reused, not freed
        return true;
    }
    // Keys come only inside an object, so depth_ is at least 1 here.
    bool key(string_t& k) override { return open_[depth_ - 1].insert(k).second; }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    std::vector<std::set<std::string>> open_;
    size_t depth_ = 0;
};
}  // namespace

bool CheckSaved(const std::string& bytes) {
    std::string_view body;
    std::string why;
    if (!Body(bytes, body, why)) return false;
    SaveCheck check;
    // sax_parse is strict by default, so further text after the document also fails the check.
    return nlohmann::ordered_json::sax_parse(body.begin(), body.end(), &check);
}

}  // namespace StoreFormat
