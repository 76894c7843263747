// The rows the payroll catalogues are seeded with: the SAT's keys and texts in their binding order.
#pragma once

#include <vector>

namespace schema::seeds {

// A text key and its text (contract regimes, other-payment types; perception and deduction
// types, whose TIPO and CLAVE both hold the key).
struct KeyText {
    const char* key;
    const char* text;
};

// A catalogue whose key is an integer (job-risk classes; incapacity types before their keys
// became text).
struct NumberText {
    int key;
    const char* text;
};

struct Bank {
    const char* key;
    const char* shortName;
    const char* name;
};

// Later steps find seeded rows by the identity they took, so each list keeps its order.
const std::vector<Bank>& banks();                         // 92 rows, "670" last
const std::vector<NumberText>& jobRisks();                // 1 to 5
const std::vector<KeyText>& firstContractRegimes();       // "1" to "4"
const std::vector<KeyText>& contractRegimes();            // "2" to "10", replacing the first four
const std::vector<KeyText>& perceptionTypes();            // "001" to "028"
const std::vector<KeyText>& perceptionTypesCompletion();  // "029" to "039"
const std::vector<KeyText>& deductionTypes();             // "001" to "021"
const std::vector<NumberText>& incapacityTypes();         // 1 to 3
const std::vector<KeyText>& otherPaymentTypes();          // "001" to "004" and "999"
const std::vector<KeyText>& deductionAdjustmentTypes();   // "024" to "100"

}  // namespace schema::seeds
