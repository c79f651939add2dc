#pragma once
// The group fixture's battle with the default options in place and one
// empty group of side 0 on the first group type (the squad).
#include "battle/options.h"
#include "group_fixture.h"

class OneGroupFixture : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        options_.SetDefaults();
        TheOptions = &options_;
        group_ = group_table[battle->new_group()];
        group_->type_row = 0;
        group_->side = 0;
    }
    void TearDown() override {
        TheOptions = nullptr;
        GroupFixture::TearDown();
    }

    QV_AI::AIOptionsC options_;
    full_group* group_ = nullptr;
};
