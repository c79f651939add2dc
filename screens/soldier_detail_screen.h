#pragma once
// The soldier detail page, opened from the debriefing: one side's groups as
// icons on a 4 x 5 grid, and the selected group's soldiers in up to twelve
// rows (insignia, weapon, name, health, six attribute bars coloured by the
// last battle's change, three statistics, the awards held). The player
// picks an award kind with the arrows and clicks a row of his own side to
// give it, within his side's allotment; each award given also goes to the
// other machine as a medal event. Back returns to the debriefing.
//
// The screen leaves the current screen id at the debriefing's.
#include <cstdint>
#include <map>
#include <vector>

#include "core/string.h"
#include "ui/counted_ref.h"
#include "ui/game_window.h"

class SoldierDetailScreen : public GameWindowClass {
public:
    enum Gadgets {
        Side0Switch = 0,
        Side1Switch = 1,
        PreviousKindButton = 2,
        NextKindButton = 3,
        BackButton = 4,
        DescriptionUpButton = 5,
        DescriptionDownButton = 6,
        TypeNameField = 7,
        MemberCountField = 8,
        DescriptionField = 9,
        FlagGadget = 10,
        FirstDynamicGadget = 11,
    };
    static constexpr int32_t Rows = 12;
    static constexpr int32_t IconSlots = 20;
    static constexpr int32_t Armies = 5;
    static constexpr int32_t AwardKinds = 6;
    static constexpr int32_t InsigniaSlots = 57;
    static constexpr int32_t AttributeBars = 6;
    static constexpr int32_t BackAction = 4;
    // Block pictures of the bars.
    enum Blocks { BlueBlock = 0, GreenBlock = 1, RedBlock = 2, SurrenderIcon = 3, NoBlock = -1 };

    static SoldierDetailScreen& Get();

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;

    // The insignia image of a nation and rank: 1 + 8 x (the set's place) +
    // rank, 0 (nothing) for nation 6, a nation outside 0-7 or a rank
    // outside 0-7.
    static int32_t InsigniaSlot(int32_t nation, int32_t rank);
    // Shows the lower level/999 of a 22 x 22 block already placed on its
    // bar; a level above 999 leaves the bar as it is, one below 0 shows
    // nothing of it.
    static void SetBarLevel(QV_Util::Bitmap& bitmap, int32_t level);

    int32_t GetSelectedKind() const { return selectedKind_; }
    int32_t GetShownPlayer() const { return shownPlayer_; }
    int32_t GetSelectedSlot() const { return selectedSlot_; }
    int32_t GetChosenAction() const { return chosenAction_; }
    int32_t GetRowCount() const { return rowCount_; }
    // The group-table index in a side's icon slot; -1 empty.
    int32_t GetGroupSlot(int32_t side, int32_t slot) const;
    QV_UI::Gadget* GetIcon(int32_t side, int32_t slot) const;
    // Row gadgets: 0 statistics field, 1 weapon picture, 2 rank insignia,
    // 3 award button.
    QV_UI::Gadget* GetRowGadget(int32_t row, int32_t which) const;
    QV_UI::Gadget* GetSelector(int32_t slot) const;
    // The unit-table index of the soldier a filled row shows; -1 none.
    int32_t GetRowSoldier(int32_t row) const;
    // The weapon picture's image slot of a weapon-table index; 0 none.
    int32_t GetWeaponPicture(int32_t weapon) const;
    const std::vector<QV_Util::String>& GetNames() const { return names_; }
    // Display only: the block picture each bar of a row showed at the last
    // frame (bar 0 health, then the six attribute bars left to right), and
    // the award kinds whose miniature it showed.
    int32_t GetDrawnBlock(int32_t row, int32_t bar) const;
    const std::vector<int32_t>& GetDrawnMiniatures(int32_t row) const;
    // Whether the last frame drew the large award picture.
    bool DrewAwardPicture() const { return drewAwardPicture_; }

private:
    SoldierDetailScreen();

    void BuildFixedGadgets();
    void BuildGroupIcons();
    void BuildRows();
    void ShowSide(int32_t side);
    void SelectGroup(int32_t slot);
    void FillRows();
    void ShowGroupType(int32_t type);
    void DrawRows();
    void SetSelector(int32_t slot, bool shown);
    void ShowPlayerSide(int32_t side);
    void GiveAwards();
    QV_UI::Gadget* NewGadget(QV_UI::Gadget* gadget);
    int32_t ShownSide() const;

    float actionCountdown_ = 1.0f;
    int32_t chosenAction_ = -1;
    int32_t selectedKind_ = 0;
    int32_t shownPlayer_ = 0;
    int32_t nextGadgetId_ = FirstDynamicGadget;
    QV_UI::BitmapRef blocks_[4];
    QV_UI::BitmapRef awardPictures_[Armies][AwardKinds];
    QV_UI::BitmapRef awardMiniatures_[Armies][AwardKinds];
    int32_t groupSlots_[2][IconSlots];
    QV_UI::GadgetRef selectors_[IconSlots];
    QV_UI::GadgetRef icons_[2][IconSlots];
    std::vector<QV_Util::String> names_;
    QV_UI::GadgetRef rowGadgets_[4][Rows];
    int32_t selectedSlot_ = -1;
    std::map<int32_t, int32_t> weaponPictures_;

    int32_t rowCount_ = 0;
    int32_t selectedGroup_ = -1;
    int32_t selectedType_ = -1;
    int32_t rowSoldiers_[Rows];
    int32_t drawnBlocks_[Rows][1 + AttributeBars];
    std::vector<int32_t> drawnMiniatures_[Rows];
    bool drewAwardPicture_ = false;
};
