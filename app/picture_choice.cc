// Choosing what the picture draws: the layers shown, the top structure, the labels.
#include "app/picture_choice.h"

#include <memory>
#include <string>
#include <vector>

#include "app/picture_text.h"
#include "model/names.h"
#include "model/placed_extent.h"
#include "model/top_structure.h"
#include "scene/label_mesh.h"
#include "scene/merged_emission.h"
#include "settings/scene_config.h"

namespace {

// Labels that are text objects are drawn when the placements copy them at most this many
// times (--labels auto).
constexpr std::uint64_t kLabelCopies = 100000;

}  // namespace

// Checks the names of both lists before any edit is built. The first list with an unknown name
// ends the choice with an error that gives all its unknown names.
std::optional<LayerEdit> chooseLayers(const PictureOptions& o, const ChosenProcess& process,
                                      Console& console) {
  for (const std::vector<std::string>* names : {&o.hide, &o.only}) {
    const std::vector<std::string> unknown = unknownLayerNames(process.table, *names);
    if (unknown.empty()) continue;
    std::vector<std::string> all;
    for (const LayerDef& def : process.table.layers()) {
      // Neighbouring definitions that share a name are listed once; only the name before is
      // compared.
      if (all.empty() || all.back() != def.name) all.push_back(def.name);
    }
    console.errf("Error: No layer %s in %s; its layers: %s.\n", joined(unknown).c_str(),
                 process.name.c_str(), joined(all).c_str());
    return std::nullopt;
  }
  LayerEdit edit;
  edit.zscale = o.zscale.value_or(1);
  edit.hide = o.hide;
  edit.only = o.only;
  return edit;
}

Cell* chooseTop(const PictureOptions& o, CellLibrary& library, const LayoutUnits& units,
                Console& console) {
  const std::vector<TopCandidate> candidates = unplacedStructures(library);
  // Joins at most `most` names and counts the rest: 23 candidates with a limit of 20 give 20 names
  // and "and 3 more".
  const auto candidateNames = [&candidates](std::size_t most) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < candidates.size() && i < most; ++i) {
      names.push_back(candidates[i].cell->name());
    }
    if (candidates.size() > most)
      names.push_back("and " + std::to_string(candidates.size() - most) + " more");
    return joined(names);
  };
  if (o.top) {
    Cell* named = library.findCell(*o.top);
    // The name is tried as typed first, so an exact match wins over its sanitised form.
    if (!named) named = library.findCell(sanitisedName(*o.top));
    if (!named) {
      console.errf("Error: No structure \"%s\" in \"%s\"; placed by no other: %s.\n",
                   o.top->c_str(), o.inputPath.c_str(), candidateNames(20).c_str());
    }
    // Null when neither form was found, with the error already printed; the caller only has to
    // stop.
    return named;
  }
  const TopCandidate* top = largestCandidate(candidates);
  if (!top) {
    console.errf("Error: \"%s\" holds no structure; no picture.\n", o.inputPath.c_str());
    return nullptr;
  }
  if (candidates.size() > 1) {
    std::string others;
    std::size_t listed = 0;
    for (const TopCandidate& candidate : candidates) {
      // Compares addresses, not names, so `top` has to point into `candidates`.
      if (&candidate == top) continue;
      // Ten others are written out; the eleventh is replaced by a count. That count leaves out the
      // ten and the top itself, hence 11: with 15 candidates, ten are named and "and 4 more"
      // follows.
      if (listed++ == 10) {
        others += ", and " + std::to_string(candidates.size() - 11) + " more";
        break;
      }
      // Without an extent the size is dropped and only the shape count stands in the brackets.
      const std::optional<PlacedBox> box = placedExtent(*candidate.cell, library);
      others += (others.empty() ? "" : ", ") + candidate.cell->name() + " (" +
                (box ? sizeText(*box, units) + ", " : "") + withThousands(candidate.counts.shapes) +
                (candidate.counts.shapes == 1 ? " shape)" : " shapes)");
    }
    console.errf(
        "Notice: Top structure %s, with %s shapes as placed; also placed by no other: %s. "
        "--top NAME draws another.\n",
        top->cell->name().c_str(), withThousands(top->counts.shapes).c_str(), others.c_str());
  }
  return top->cell;
}

bool chooseLabels(LabelChoice choice, bool shown, std::uint64_t texts, bool inMeshes,
                  Console& console) {
  // An explicit on or off is taken as it is, without a notice and whatever the number of texts.
  if (choice != LabelChoice::Auto) return choice == LabelChoice::On;
  if (!shown || texts == 0) return true;  // nothing to decide
  // In the meshes a label costs nothing per copy; a text object is held by every copy.
  if (!inMeshes && texts > kLabelCopies) {
    // Reached only above the limit: exactly 100,000 texts are still drawn.
    console.errf(
        "Notice: Labels off: the placements copy %s texts, more than %s (--labels on draws "
        "them).\n",
        withThousands(texts).c_str(), withThousands(kLabelCopies).c_str());
    return false;
  }
  console.errf("Notice: Labels on: %s texts as placed (--labels off hides them).\n",
               withThousands(texts).c_str());
  return true;
}

PictureLabels choosePictureLabels(const PictureOptions& o, const ChosenProcess& process,
                                  const Cell& top, const CellLibrary& library, LayerEdit& edit,
                                  LayerTable& layers, Console& console) {
  PictureLabels labels;
  // Counts texts as placed, so a text in a cell placed 1,000 times counts 1,000 times. This is the
  // number compared with kLabelCopies.
  labels.texts = placedCounts(top, library).texts;
  labels.fontPath = findLabelFont(SceneConfig().getFont());
  // Weighing each label for readability needs the automatic choice, a font, a label layer shown
  // and at least one text. When it applies, the next statement does not call chooseLabels, so no
  // general on or off notice is printed; chooseReadableLabelsOf prints its own.
  labels.weigh =
      o.labels == LabelChoice::Auto && labels.fontPath && showsLabels(layers) && labels.texts > 0;
  labels.drawn = labels.weigh || chooseLabels(o.labels, showsLabels(layers), labels.texts,
                                              labels.fontPath.has_value(), console);
  if (!labels.drawn) {
    // Both arguments are changed for the caller: the edit carries the hidden labels on to later
    // steps, and the table is built anew from the process's own with the whole edit, so that the
    // two agree.
    edit.hideLabels = true;
    layers = editedLayers(process.table, edit);
  }
  return labels;
}

std::string readableLabelsNotice(const ReadableLabels& labels) {
  std::string why;
  // Adds one reason to the sentence, after a colon for the first and a comma for later ones; a
  // zero count adds nothing. With 40 of 52 drawn, 9 too small and 3 overlapping, it reads "40 of
  // 52 drawn: 9 are smaller than 8 pixels, 3 would overlap larger ones".
  const auto reason = [&why](std::uint64_t count, const char* one, const char* many) {
    if (count == 0) return;
    why += (why.empty() ? ": " : ", ") + withThousands(count) + (count == 1 ? one : many);
  };
  reason(labels.tooSmall, " is smaller than 8 pixels", " are smaller than 8 pixels");
  reason(labels.overlapping, " would overlap a larger one", " would overlap larger ones");
  reason(labels.outside, " lies outside the picture", " lie outside the picture");
  reason(labels.tooMany, " is one too many to weigh", " are too many to weigh");
  return "Notice: Labels: " + withThousands(labels.drawn.size()) + " of " +
         withThousands(labels.total) + " drawn" + why +
         " (--labels on draws them all, --labels off none).\n";
}

std::vector<TextLabel> chooseReadableLabelsOf(const PictureOptions& o, const Cell& top,
                                              const CellLibrary& library,
                                              const std::string& fontPath,
                                              const PictureViewText& view,
                                              const std::optional<Box<double>>& window,
                                              const LayerTable& layers, Console& console) {
  const std::unique_ptr<LabelFont> font = LabelFont::open(fontPath);
  // A font that does not open gives no labels and no notice.
  if (!font) return {};
  LabelStrings strings(*font);
  const Cell* roots[] = {&top};
  // Only cells reached from the top add their texts, and all are added before the choice below
  // uses `strings`.
  for (const Cell* cell : reachedCells(roots, library)) strings.addTexts(cell->texts());
  ReadableLabels readable =
      chooseReadableLabels(top, library, strings, view.projection, o.width, o.height, window);
  console.err(readableLabelsNotice(readable));
  // Their layers by name in the table the conversion reads with.
  for (TextLabel& label : readable.drawn) {
    // The name is matched by its text, then replaced by the address of the equal name in `layers`,
    // which must therefore outlive the returned labels without being rebuilt. The first definition
    // of that name wins; a label whose layer is not found keeps a null name.
    const std::string* name = label.layerName;
    label.layerName = nullptr;
    for (const LayerDef& def : layers.layers()) {
      if (name && def.name == *name) {
        label.layerName = &def.name;
        break;
      }
    }
  }
  // The explicit move is needed: a member of a local object would otherwise be copied on return.
  return std::move(readable.drawn);
}
