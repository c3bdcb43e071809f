#pragma once

#include "engine/ScanListener.h"

#include <string>

// A listener for benchmarks: shows nothing, counts the notices it was asked for.
class SilentListener : public ScanListener
{
public:
    void StartAnimation() override {}
    void StopAnimation() override {}
    void ShowNotice(const std::string&, const std::string&, const std::string&, const std::string&,
                    const std::string&) override
    {
        ++notices;
    }
    void RefreshList() override {}

    int notices = 0;
};
