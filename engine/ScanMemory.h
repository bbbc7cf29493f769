#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// How much memory a saved scan may take while it is loaded. A small gzip
// file can stand for tens of millions of entries: without a limit, loading
// one takes all the memory there is before anything else notices.

// The limit a load takes unless its caller gives one: the value set by
// SetScanMemoryBudget, or else half of the memory available now (half of
// the address-space limit, when that is lower).
std::size_t ScanMemoryBudget();
// Sets the limit for this process (the report's --max-memory); nullopt
// goes back to the default.
void SetScanMemoryBudget(std::optional<std::size_t> bytes);

// Thrown by a scan tree that would grow past its limit.
class TScanMemoryLimit : public std::runtime_error {
public:
    TScanMemoryLimit(std::size_t budget, std::uint64_t entries);
    std::size_t Budget;
};

// "1.5G", "800M", "64k" or plain bytes: a whole number with an optional
// suffix k, M, G or T (powers of 1024). nullopt for anything else or 0.
std::optional<std::size_t> ParseMemorySize(const std::string &text);

// Sets the limit while it lives and restores the one before: for tests.
class TScopedScanMemoryBudget {
public:
    explicit TScopedScanMemoryBudget(std::size_t bytes);
    ~TScopedScanMemoryBudget();
    TScopedScanMemoryBudget(const TScopedScanMemoryBudget &) = delete;
    TScopedScanMemoryBudget &operator=(const TScopedScanMemoryBudget &) = delete;

private:
    std::optional<std::size_t> before_;
};
