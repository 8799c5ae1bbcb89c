#pragma once

#include <QString>

// What a new service starts from (its checks are RecordChecks').
namespace ServiceRules {

// Defaults of a new transport service: the INSS base is 20 % of the freight
// (IN RFB 2.110/2022 art. 31); the IR base 10 % for cargo (60 % for
// passengers, Lei 7.713/1988 art. 9).
constexpr double TransportInssBase = 20;
constexpr double TransportIrBase = 10;

} // namespace ServiceRules
