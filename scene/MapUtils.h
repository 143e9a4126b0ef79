/*
 * Declares the tile helpers with the two small value types they exchange, plus a separate table of
 * prompt keys. The forward matrix takes tile centres to the world, and its inverse takes world
 * points back to tiles; both directions are defined inline here and have to follow the same column
 * shift to stay each other's reverse. The rectangle and mesh functions are built on these two, so
 * a change to the grid rule belongs in both of them together.
 */
#pragma once
// Maths of the world map's offset-column tile grid (odd columns half a row lower, the plane sheared and then
// rotated onto the screen by one matrix): tile <-> world, tile rectangles under the camera, packed 64-bit
// tile ids and outline meshes of tile sets. Uses the same plane rule as the map editor's grid. Pure
// functions; any thread.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "mapgrid/CommonUtil.h"

namespace Tavok {

// Inclusive tile coordinates at both corners.
struct RectInt {
    // Since both ends count, xMin 2 and xMax 4 cover three columns. The default value is therefore
    // not empty: it covers the tile (0, 0).
    std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    friend bool operator==(const RectInt&, const RectInt&) = default;
};

// Serves both as a tile position and as an offset between tiles.
struct IntVec2 {
    std::int32_t x = 0, y = 0;
    friend bool operator==(IntVec2, IntVec2) = default;
};

class MapUtils {
  public:
    // World corners of one vertical strip of tiles. The top pair belongs to its first tile and the
    // bottom pair to its last; for a single tile they are the corners of that tile.
    struct MeshRegion {
        Engine::Vec3 TopLeft, TopRight, BottomLeft, BottomRight;
    };

    // Takes degrees and returns the factor that GetSkewMatrix expects, not an angle.
    static float GetUnitSkewX(float angleFromY);
    static float GetUnitSkewY(float angleFromX);
    static Engine::Mat4 GetSkewMatrix(float skewX, float skewY);
    static Engine::Mat4 GetRotationMatrix(float angleZ);
    // For tile conversion pass this matrix to TileToWorld and its inverse to WorldToTile.
    static Engine::Mat4 GetCombinedMatrix(float skewX, float skewY, float angleZ);

    // Inline: callers convert many tiles in a row and keep the matrix in registers across the calls.
    static Engine::Vec3 TileToWorld(const Engine::Mat4& matrix, Engine::Vec2 cellSize, std::int32_t tileX,
                                    std::int32_t tileY) {
        // The editor grid's plane rule with this cell size.
        const float shift = (tileX & 1) ? cellSize.y / 2 : 0.f;
        // Rows grow downwards while world y grows upwards, hence the minus signs. With a cell of 2
        // by 1, tile (3, 4) is in an odd column, so shift is 0.5 and the point before the matrix
        // is (6, -4.5). The result is the centre of the tile, not a corner.
        const Engine::Vec3 p{cellSize.x * static_cast<float>(tileX),
                             -cellSize.y * static_cast<float>(tileY) - shift, 0};
        return matrix.MultiplyPoint(p);
    }
    // Needs the inverse of the very matrix used for TileToWorld, and a cell size that is not zero
    // on either axis, since both are divided by. The result is not limited to the map;
    // ClampTileRect does that for rectangles.
    static std::pair<std::int32_t, std::int32_t> WorldToTile(const Engine::Mat4& inverseMatrix,
                                                             Engine::Vec2 cellSize,
                                                             Engine::Vec2 worldPosition) {
        using Grid = VorlinMapEditor::CommonUtil;
        // Undoes rotation and skew first, since the column and row rules below hold only in the
        // plain grid plane.
        const Engine::Vec3 q = inverseMatrix.MultiplyPoint({worldPosition.x, worldPosition.y, 0});
        const float w = cellSize.x, h = cellSize.y;
        // Tile centres lie at multiples of w, so half a cell is added before rounding down. With w
        // = 2, column 3 covers 5 up to but not including 7.
        const std::int32_t x = Grid::FloorToInt((q.x + w / 2) / w);
        // The column has to be known first, as it decides where rows begin. An even column has its
        // row centres at multiples of h and needs the half-cell correction; in an odd one the
        // half-row shift cancels it. With h = 1, q.y = -4.5 in column 3 gives 4, and q.y = -4 in
        // column 2 gives floor(4.5), also 4.
        const std::int32_t y = (x & 1) ? Grid::FloorToInt(-q.y / h) : Grid::FloorToInt((h / 2 - q.y) / h);
        return {x, y};
    }
    // Width and height are counts of tiles, so the largest result is one less than each.
    static RectInt ClampTileRect(RectInt rect, std::int32_t width, std::int32_t height);
    static Engine::Rect Encapsulate(Engine::Rect rect, Engine::Rect rectNew);
    static RectInt Encapsulate(RectInt rect, RectInt rectNew);
    // Takes the inverse matrix, unlike the mesh functions below. The result may reach beyond the
    // map.
    static RectInt GetTileRect(const Engine::Mat4& inverse, Engine::Vec2 rawCellSize, Engine::Vec3 topLeft,
                               Engine::Vec3 topRight, Engine::Vec3 bottomRight, Engine::Vec3 bottomLeft);
    // Replaces the former contents of the mesh.
    static void BuildRectangleMesh(Engine::Mesh& mesh, RectInt tileRect, const Engine::Mat4& matrix,
                                   Engine::Vec2 rawCellSize);
    // Sorts `compressedTiles` in place (ascending as signed 64-bit values).
    static void BuildMesh(Engine::Mesh& mesh, std::vector<std::int64_t>& compressedTiles,
                          const Engine::Mat4& matrix, Engine::Vec2 rawCellSize);
    // Reorders the caller's vector as BuildMesh does, so positions remembered from before the call
    // no longer fit.
    static std::vector<MeshRegion> GetRegions(std::vector<std::int64_t>& compressedTiles,
                                              const Engine::Mat4& matrix, Engine::Vec2 rawCellSize);

    // The functions below reverse this exactly, for negative coordinates too. Ids of one column
    // form an unbroken range, but within it negative rows sort after the others, because the low
    // half carries no sign of its own.
    static std::int64_t GetCompressedTilePos(std::int32_t tileX, std::int32_t tileY);
    static IntVec2 GetUncompressedTilePos(std::int64_t tilePos);
    static std::int32_t GetUncompressedTileX(std::int64_t tilePos);
    static std::int32_t GetUncompressedTileY(std::int64_t tilePos);
    // The offset is read as seen from an even column; from an odd centre the row is corrected so
    // that the same offset reaches the same neighbour on screen.
    static IntVec2 GetTilePosFromOffset(std::int32_t centerTileX, std::int32_t centerTileY, IntVec2 offset);
};

}  // namespace Tavok

namespace Zentho::game::model {

// Keys of the prompts the player may switch off.
struct NoPromptType {
    // The text is the key and the constant's name is not: renaming a constant changes nothing,
    // while altering its text makes a different key. These are plain char pointers, so == compares
    // addresses; compare the contents instead.
    static constexpr const char* MAIN_TASK = "main.task";
    static constexpr const char* TYPE_OPEN_FABAO_FIGHTING_POS = "type.open.fabao.fighting.pos";
    // The key above is a prefix of this one, so keys must be matched whole.
    static constexpr const char* TYPE_OPEN_FABAO_FIGHTING_POS_OBJ_LACK =
        "type.open.fabao.fighting.pos.obj.lack";
    static constexpr const char* TYPE_OPEN_SOULSTONE_PACK = "type.open.soulstone.pack.pos";
    static constexpr const char* TYPE_SOULSTONE_COMPOSE_HAVE_STONE_NO_REMIND_COMPOSE =
        "type.soulstone.compose.have.stone.noremind.compose";
    static constexpr const char* TYPE_MAINSKILLHAVE_NOREMIND = "type.mainskillhave.noremind";
    static constexpr const char* CONVOY_TASK_REFRESH_TO_QUALIYT5 = "convoy.task.refresh.to.quality5";
    // This text and the next end in a dot, which is part of the value.
    static constexpr const char* FAMILY_CIR_MONEY_REFERSH = "family.circle.money.";
    static constexpr const char* LIANFU_CIR_MONEY_REFERSH = "lianfu.circle.money.";
    static constexpr const char* FAMILY_CIR_QUICK_COMPLETE = "family.circle.quick.complete";
    static constexpr const char* LIANFU_CIR_QUICK_COMPLETE = "lianfu.circle.quick.complete";
    static constexpr const char* DUP_SHOP_BUY_TIP = "dup.shop.buy.tip";
    static constexpr const char* WASH_MAX_STAR = "wash.max.star";
    static constexpr const char* WASH_THREE_SAMPLE_PROP = "wash.three.sample.prop";
    static constexpr const char* WASH_MAX_THREE_BOTH = "wash.max.three.both";
    static constexpr const char* GEM_MIX_UPGRADE = "gem.mix.upgrade";
    static constexpr const char* PET_FREE_NO_PROMPT = "pet.free.no.prompt";
    static constexpr const char* QUEST_COMPLETE_IMMEDIATE = "quest.complete.immediate";
    static constexpr const char* COMPLETE_DUP_AGENT_NOW = "complete.dup.agent.now";
    static constexpr const char* PET_SKILL_LEARN_TIP = "pet.skill.learn.tip";
    static constexpr const char* PET_SKILL_SAVE_TIP = "pet.skill.save.tip";
    static constexpr const char* PET_SKILL_FORGET_TIP = "pet.skill.forget.tip";
    static constexpr const char* PET_SKILL_BATCH_REFRESH_NO_TIP = "pet.skill.batch.refresh.no.tip";
    static constexpr const char* PET_FIGHT_TO_FUTI_NO_TIP = "pet.fight.to.futi.no.tip";
    static constexpr const char* PET_FUTI_TO_FIGHT_NO_TIP = "pet.futi.to.fight.no.tip";
    static constexpr const char* DESTROY_ITEM_NO_PROMPT = "destroy.item.no.prompt";
    static constexpr const char* FAMILY_REMOVE_MEMBER = "family.remove.member";
    static constexpr const char* CANCEL_COSIT = "cancle.cosit";
    static constexpr const char* LEAVE_DUP_CONFIRM = "leave.dup.confirm";
    // Mixed case here and in the next key; an exact comparison depends on it.
    static constexpr const char* NO_PROMPT_CHANGE_FROM_ITEM_GET = "noPrompt.change.from.item.get";
    static constexpr const char* NO_PROMPT_CHANGE_FROM_WIN = "noPrompt.change.from.win";
    static constexpr const char* SWALLOW_PURPLE_STONE_NO_PROMPT = "swallow.purple.stone.no.prompt";
    static constexpr const char* FAMILYT_TASK_MAX_QUALITY_REFRESH = "family.task.max.quality.refresh";
    static constexpr const char* LIANFU_TASK_MAX_QUALITY_REFRESH = "lianfu.task.max.quality.refresh";
    static constexpr const char* FAMILY_DONATE = "family.donate";
    static constexpr const char* DUP_XIANSHOU_USE_SKILL = "dup.xianshou.use.skill";
    static constexpr const char* ZHUJIE_BOX_CHANGE_BOX = "zhujie.box.change.box";
    static constexpr const char* ZHUJIE_BOX_WISHES_COMETURE = "zhujie.box.wishes.come.true";
    static constexpr const char* PK_STATUS_CHANGE_PROMPT = "pk.status.change.prompt";
    static constexpr const char* PK_STATUS_IN_PK_STATUS = "pk.status.in.pk.status";
};

}  // namespace Zentho::game::model
