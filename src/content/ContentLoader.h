#pragma once
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "content/ContentProblem.h"
#include "platform/AnimationCurve.h"
#include "platform/Math.h"
#include "platform/Sprite.h"

class ContentStore;
struct ContentRef;
struct CameraBounds;

// Reads the content files into a ContentStore. Every value that is missing, mistyped or names
// something unknown becomes a load problem with its file and entry; the field keeps its default.
class ContentLoader {
public:
    ContentLoader(ContentStore& store, SpriteRegistry& sprites) : store_(store), sprites_(sprites) {}
    // False when any file is missing or is not JSON.
    bool LoadAll(const std::string& contentDir);

private:
    bool ReadFile(const std::string& dir, const std::string& file, nlohmann::json& out);
    void LoadTables(const nlohmann::json& doc);
    void LoadDecorations(const nlohmann::json& doc);
    void LoadShops(const nlohmann::json& doc);
    void LoadUnlockables(const nlohmann::json& doc);
    void LoadAchievements(const nlohmann::json& doc);
    void LoadBundles(const nlohmann::json& doc);
    void LoadCustomers(const nlohmann::json& doc);
    void LoadScene(const nlohmann::json& doc);

    void Problem(const std::string& message);
    // Reports keys of `obj` that are not in `known` (usually a misspelt field).
    void CheckKeys(const nlohmann::json& obj, std::initializer_list<const char*> known);
    const nlohmann::json* ArrayOf(const nlohmann::json& doc, const char* key);

    int Int(const nlohmann::json& obj, const char* key, int fallback);
    float Float(const nlohmann::json& obj, const char* key, float fallback);
    bool Bool(const nlohmann::json& obj, const char* key, bool fallback);
    std::string String(const nlohmann::json& obj, const char* key, const std::string& fallback);
    Vector3 Vec3(const nlohmann::json& obj, const char* key, Vector3 fallback);
    bool ParseVec3(const nlohmann::json& v, Vector3& out);
    std::vector<Vector3> Vec3List(const nlohmann::json& obj, const char* key);
    Color ColorValue(const nlohmann::json& obj, const char* key, Color fallback);
    SpriteRef SpriteField(const nlohmann::json& obj, const char* key);
    SpriteRef SpriteByName(const nlohmann::json& value, const std::string& what);
    std::vector<Keyframe> Curve(const nlohmann::json& obj, const char* key);
    std::vector<int> IntList(const nlohmann::json& obj, const char* key);
    std::vector<std::string> StringList(const nlohmann::json& obj, const char* key);
    bool Reference(const nlohmann::json& value, ContentRef& out, bool allowDecor);
    void Camera(const nlohmann::json& obj, CameraBounds& out);

    ContentStore& store_;
    SpriteRegistry& sprites_;
    std::string file_;
    std::string entry_;
};
