#pragma once
// How a display-free library reports a failure, for each program to put in
// its own words: what failed, the system's errno where there is one, and a
// detail. Result carries either the value of a call or its Failure (the
// project's own: GCC 12's C++20 has no std::expected).
#include <any>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace blokaro {

enum class Failed : unsigned char {
    Opening,       // an input did not open
    Reading,       // an open input could not be read
    Input,         // an input is not what the work takes; the detail says how
    Unrecognised,  // an input is none of the kinds the work reads; the detail names them, for the caller to word
    Creating,      // an output, or the temporary file of its save, could not be made
    Writing,       // bytes did not reach the output (its flush, sync and close included)
    Replacing,     // a finished file could not take its target's place
    Memory,        // the memory for the work was not there
};

struct Failure {
    Failure(Failed failed = Failed::Writing, int errnoValue = 0, std::string text = {}, std::any record = {})
        : what(failed), error(errnoValue), detail(std::move(text)), cause(std::move(record)) {}

    Failed what;
    int error;           // the errno of the call that failed; 0 when the system gave none
    std::string detail;  // what a message needs beyond what and error; often empty
    // A library's own record of what it refused, for the programs that know
    // that library to word (spectrum_readers' SpectrumRefusal, whose detail
    // is then libspectrum's words or nothing); empty where what, error and
    // detail say it all.
    std::any cause;

    // The system's words for error ("No space left on device"), else the detail.
    std::string reason() const;
    // The detail where there is one (it then says the whole of it), else the
    // system's words for error (EIO's when there is none).
    std::string explanation() const;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only on success.
    const T& value() const { return std::get<0>(outcome_); }
    T& value() { return std::get<0>(outcome_); }
    // Only on failure.
    const Failure& failure() const { return std::get<1>(outcome_); }

private:
    std::variant<T, Failure> outcome_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only on failure.
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

}  // namespace blokaro

// One line to pass a failure on, in a function that returns a Result:
//   BLOKARO_TRY(saveIt());                      // returns saveIt()'s failure, if any
//   BLOKARO_TRY_VALUE(bytes, readIt(path));      // or declares bytes, its value moved out
#define BLOKARO_TRY(expression)                                                                    \
    do {                                                                                           \
        if (auto&& blokaroTried = (expression); !blokaroTried.ok()) return blokaroTried.failure(); \
    } while (false)
#define BLOKARO_TRY_JOIN_(a, b) a##b
#define BLOKARO_TRY_JOIN(a, b) BLOKARO_TRY_JOIN_(a, b)
#define BLOKARO_TRY_VALUE(name, expression)                                                                        \
    auto&& BLOKARO_TRY_JOIN(blokaroTried, __LINE__) = (expression);                                                \
    if (!BLOKARO_TRY_JOIN(blokaroTried, __LINE__).ok()) return BLOKARO_TRY_JOIN(blokaroTried, __LINE__).failure(); \
    auto name = std::move(BLOKARO_TRY_JOIN(blokaroTried, __LINE__).value())
