#pragma once

#include "support/QtApp.h"
#include "module/library/Module.h"

#include <gtest/gtest.h>

// Runs the module's start-up as loading the library would, and its unload
// afterwards, around each test.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::app();
        Module::instance().startUp();
    }
    void TearDown() override { Module::instance().unload(); }

    Module& module() { return Module::instance(); }
};
