#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// Sound waiting to be handed to an encoder, and where it can be cut so that an encoder
// of its own may take what follows: at a multiple of `step` samples, at least `shortest`
// from the start, with silence `before` samples before the cut and `after` after it.
// The search goes on where it stopped, so each sample is looked at once.
class SilenceCuts {
  public:
    SilenceCuts(size_t step, size_t before, size_t after, size_t shortest);

    void Append(std::span<const float> samples);
    // The first cut in the waiting sound, if any.
    std::optional<size_t> FindCut();
    // The end of the first `length` silent samples that follow a sound past `from`, once
    // the waiting sound reaches it.
    std::optional<size_t> SilenceAfterSound(size_t from, size_t length) const;
    // Drops the samples before `cut`.
    void DropBefore(size_t cut);
    // Drops every sample, giving their memory back.
    void Clear();
    const std::vector<float>& Waiting() const { return waiting_; }

  private:
    size_t step_, before_, after_, shortest_;
    std::vector<float> waiting_;
    size_t searched_ = 0;   // the waiting samples looked at
    size_t silentFrom_ = 0; // where the silence that ends them began
};
