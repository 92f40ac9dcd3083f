#pragma once
// What the settings store's tests set up around the store, on every
// platform: the messages it shows collected instead of shown (all of them
// the program's own boxes), a 1024 x 768 screen, and the record the store
// reads into and saves from, all zero at first. A
// fixture derives from it and calls SetUpSurroundings and
// TearDownSurroundings from its SetUp and TearDown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/VobiControlRegistry.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"

class StoreSurroundings {
protected:
    void SetUpSurroundings()
    {
        platform::SetMessagePresenter([this](platform::MessageKind kind, const std::string& text) {
            EXPECT_EQ(kind, platform::MessageKind::Custom);
            shown.push_back(text);
        });
        SetScreen(1024, 768);
    }

    void TearDownSurroundings()
    {
        platform::SetMessagePresenter({});
        platform::SetScreenSizeSource({});
    }

    static void SetScreen(int32_t width, int32_t height)
    {
        platform::SetScreenSizeSource([=] { return platform::ScreenSize{width, height}; });
    }

    // Every message shown, in order.
    std::vector<std::string> shown;
    // The record the store under test keeps.
    TConfig config;
};
