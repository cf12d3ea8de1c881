#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vardel::test {

// Names each row of a test table after its `name` field.
struct CaseName {
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

} // namespace vardel::test
