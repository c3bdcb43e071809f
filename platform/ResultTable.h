#pragma once

#include <optional>
#include <string>
#include <vector>

// A whole fetched result: column names and every row, NULL as an empty optional.
struct ResultTable
{
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};
