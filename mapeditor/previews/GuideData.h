#pragma once
// Data model of the tutorial-guide authoring tool: guides of numbered steps, kept by guide id. Nothing in
// the editor calls it yet. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GuideEditor {

struct GuideSubData {
    std::int32_t id = 0;
    std::string desc;
    std::int32_t guideType = 0, btnType = 0;
    std::string path;
    std::int32_t direction = 0;
    std::string content;
    std::int32_t offsetX = 0, offsetY = 0, itemOffsetX = 0, itemOffsetY = 0;
    std::string systemOpenFuncName;
    bool isKeyFrame = false;
    std::string dialogMusic;
    std::int32_t gridType = 0;
    std::int32_t gridLevel = 1;
    std::int32_t dialogId = 0;
    bool needContent = true, needFinger = true;
    float delayShowTime = 0;
    bool isNeedBlack = true;
    bool isSaveFrame = false;
    bool canSkin = true;
    float waitTime = 0;
    bool cancelLongPass = false;
    std::string skipFunc;
};

class GuideData {
  public:
    std::int32_t id = 0;
    std::string desc;
    bool isForce = true;
    std::optional<std::vector<std::shared_ptr<GuideSubData>>> subData;
    std::string checkStart;

    std::int32_t GetCount() const;
    const std::optional<std::vector<std::shared_ptr<GuideSubData>>>& GetData() const { return subData; }
    // Appends for ind < 0, else inserts at ind (clamped to the end); renumbers.
    void InsertData(std::int32_t ind);
    // `ind` is a 1-based step number.
    void DelData(std::int32_t ind);
    void SortSubList();
};

class GuideSaveData {
  public:
    std::optional<std::map<std::int32_t, std::shared_ptr<GuideData>>> data;

    std::int32_t GetCount() const;
    std::optional<std::vector<std::shared_ptr<GuideData>>> GetDataList() const;
    bool IsGuideExist(std::int32_t id) const;
    std::shared_ptr<GuideData> GetGuideData(std::int32_t id) const;
    void AddGuide(std::int32_t id);
    void DelGuide(std::int32_t id);
};

}  // namespace GuideEditor
