// The glTF document: meshes of the structures, materials of the layers, nodes of the
// placements, and the binary buffer that holds the vertices, the indices and the instances.
#include "scene/gltf_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <span>
#include <tuple>
#include <unordered_map>

#include "base/saturated.h"
#include "geometry/window_clip.h"
#include "model/bottom_up.h"
#include "model/placement_transform.h"
#include "model/window_walk.h"
#include "scene/gltf_compression.h"
#include "scene/gltf_mesh.h"
#include "scene/gltf_placing.h"
#include "scene/json_text.h"
#include "scene/merged_emission.h"
#include "scene/number_format.h"

namespace {

// --- JSON text ---

void appendInt(std::string& out, std::uint64_t value) {
  char text[24];
  out.append(text, formatInt(text, static_cast<std::int64_t>(value)));
}

void appendNumbers(std::string& out, std::initializer_list<double> values) {
  out.push_back('[');
  bool first = true;
  for (const double v : values) {
    if (!first) out.push_back(',');
    first = false;
    appendNumber(out, v);
  }
  out.push_back(']');
}

// A label as a node: the mesh of its string on its layer, its placement, its text.
struct LabelNode {
  std::int64_t mesh = -1;
  Placing placing;
  const std::string* text = nullptr;
};

// What a structure gives the document: its mesh (or none), its placements of structures that
// draw, and what it places in all.
struct Drawn {
  std::int64_t mesh = -1;
  std::vector<Placed> placed;
  std::uint64_t nodes = 0;        // as GltfPlacements::Nodes writes it, itself included
  std::uint64_t instances = 0;    // of meshes
  std::uint64_t triangles = 0;    // as placed
  std::vector<LabelNode> labels;  // when the labels are nodes
  bool draws() const { return mesh >= 0 || !placed.empty() || !labels.empty(); }
  bool hasChildren() const { return !placed.empty() || !labels.empty(); }
};

// --- The document being built ---

class Builder {
 public:
  Builder(const GltfRequest& request, Console& console) : r_(request), console_(console) {
    if (request.labelFont) strings_ = std::make_unique<LabelStrings>(*request.labelFont);
  }

  // The mesh of one structure's primitives (none for an empty one), with its accessors.
  std::int64_t addMesh(const std::string& name, GltfMesh& mesh) {
    if (mesh.empty()) return -1;
    std::string& out = meshes_;
    if (meshCount_ > 0) out.push_back(',');
    out += "{\"name\":";
    appendJsonString(out, name);
    out += ",\"primitives\":[";
    bool first = true;
    for (GltfPrimitive& primitive : mesh.primitives) {
      if (primitive.indices.empty()) continue;
      const std::uint64_t material = materialOf(primitive.layerName);
      // In runs of pieces of at most 65,535 vertices, each a glTF primitive of 16-bit indices
      // (a piece larger than that alone, of 32-bit ones).
      const std::vector<std::pair<std::uint32_t, std::size_t>>& pieces = primitive.pieces;
      const auto vertexAt = [&](std::size_t piece) {
        return piece < pieces.size() ? std::size_t{pieces[piece].first} : primitive.vertexCount();
      };
      const auto indexAt = [&](std::size_t piece) {
        return piece < pieces.size() ? pieces[piece].second : primitive.indices.size();
      };
      for (std::size_t start = 0; start < pieces.size();) {
        std::size_t end = start + 1;
        while (end < pieces.size() && vertexAt(end + 1) - vertexAt(start) <= 65535) ++end;
        const std::size_t v0 = vertexAt(start), v1 = vertexAt(end);
        const std::size_t i0 = indexAt(start), i1 = indexAt(end);
        start = end;
        if (i1 == i0) continue;
        if (!first) out.push_back(',');
        first = false;
        const std::uint64_t position = addPositions(
            std::span<const float>(primitive.positions).subspan(3 * v0, 3 * (v1 - v0)));
        const std::uint64_t indices =
            addIndices(std::span<const std::uint32_t>(primitive.indices).subspan(i0, i1 - i0),
                       static_cast<std::uint32_t>(v0), v1 - v0);
        out += "{\"attributes\":{\"POSITION\":";
        appendInt(out, position);
        out += "},\"indices\":";
        appendInt(out, indices);
        out += ",\"material\":";
        appendInt(out, material);
        out.push_back('}');
        ++counts_.primitives;
      }
      counts_.triangles += primitive.triangleCount();
      primitive = GltfPrimitive{};  // its memory back
    }
    out += "]}";
    ++counts_.meshes;
    return static_cast<std::int64_t>(meshCount_++);
  }

  // The structure's own mesh from its shapes and labels, with the notices of what it leaves out.
  // With `labelNodes` the labels are not drawn in the mesh but given there as nodes.
  GltfMesh meshOf(const Cell& cell, const CellGrid* shapes, const CellGrid* cut,
                  const std::vector<TextLabel>* texts, std::vector<LabelNode>* labelNodes) {
    GltfMesh mesh;
    GeometryNotes notes;
    if (cut) addShapes(mesh, notes, *cut, true);
    if (shapes) addShapes(mesh, notes, *shapes, false);
    if (strings_ && ((texts && !texts->empty()) || (!texts && cell.texts().size() > 0))) {
      addLabelsOf(mesh, notes, cell, texts, labelNodes);
    }
    noticeGeometry(console_, cell, notes);
    if (mesh.leftOut > 0) {
      console_.outf(
          "Notice: In %s, %zu merged polygon%s could not be triangulated (or cross%s "
          "themselves); left out of the glTF file.\n",
          cell.name().c_str(), mesh.leftOut, mesh.leftOut == 1 ? "" : "s",
          mesh.leftOut == 1 ? "es" : "");
    }
    return mesh;
  }

  // The shapes of `grid` merged (and cut at the window's edge when `clip`) into `mesh`.
  void addShapes(GltfMesh& mesh, GeometryNotes& notes, const CellGrid& grid, bool clip) {
    if (grid.shapes().size() == 0) return;
    CellOutline outline = mergeCell(grid, r_.workers);
    if (clip) outline = clipOutline(outline, *r_.window);
    const MeshPlan plan = planMesh(outline, r_.workers);
    notes.leftOut += outline.leftOut;
    notes.failed.insert(notes.failed.end(), outline.failed.begin(), outline.failed.end());
    addOutline(mesh, outline, plan);
  }

  // The labels of `cell` (of `texts` where given, a window's) into `mesh`, or where
  // `labelNodes` is given, those that cost less as nodes there.
  void addLabelsOf(GltfMesh& mesh, GeometryNotes& notes, const Cell& cell,
                   const std::vector<TextLabel>* texts, std::vector<LabelNode>* labelNodes) {
    const double farthest = farthestLabel(r_.userUnit);
    const double grid = labelAnchorGrid(r_.userUnit);
    LabelInstances labels;
    if (texts) {
      strings_->addTexts(*texts);
      labels = labelInstancesOf(*texts, *strings_, farthest, grid);
    } else {
      strings_->addTexts(cell.texts());
      labels = labelInstancesOf(cell, *strings_, farthest, grid);
    }
    notes.labelsLeftOut = labels.leftOut;
    if (!labelNodes) {
      addLabels(mesh, labelMeshOf(labels, *strings_), r_.userUnit);
      return;
    }
    if (texts) {
      for (const TextLabel& label : *texts) nameString(label);
    } else {
      for (const TextLabel& label : cell.texts()) nameString(label);
    }
    addLabelNodes(mesh, cell, labels, *labelNodes);
  }

  // The text of `label`'s string, kept for its mesh and its nodes where it is the first.
  void nameString(const TextLabel& label) {
    if (!label.text) return;
    if (const std::optional<std::size_t> i = strings_->find(*label.text)) {
      if (*i >= stringTexts_.size()) stringTexts_.resize(*i + 1);
      if (stringTexts_[*i].empty())
        stringTexts_[*i] = label.text->substr(0, label.text->find('\0'));
    }
  }

  // As the merged form chooses: a label is a node where that costs less than its glyphs in the
  // mesh. A string drawn once in the file costs less in the mesh than as a mesh and a node of
  // its own; a node is written in every copy of the structure (some 120 bytes each), the glyphs
  // in its mesh once (some 40 bytes a point of the string).
  void addLabelNodes(GltfMesh& mesh, const Cell& cell, const LabelInstances& labels,
                     std::vector<LabelNode>& labelNodes) {
    const auto copies = cellPlacements_.find(&cell);
    const std::uint64_t placed = copies == cellPlacements_.end() ? 1 : copies->second;
    LabelInstances once;
    for (const LabelInstance& l : labels.instances) {
      const std::string& text = l.string < stringTexts_.size() ? stringTexts_[l.string] : "";
      const auto uses = labelUses_.find(text);
      const std::uint64_t points = strings_->strings()[l.string].points.size();
      if (uses != labelUses_.end() && uses->second >= 2 &&
          saturatedProduct(placed, 120) < 40 * points) {
        labelNodes.push_back(labelNodeOf(l));
      } else {
        once.instances.push_back(l);
      }
    }
    if (!once.empty()) addLabels(mesh, labelMeshOf(once, *strings_), r_.userUnit);
  }

  // A label as a node placing the mesh of its string on its layer (made when first asked for):
  // the string's ems to database units, its base at the label's height less its thickness.
  LabelNode labelNodeOf(const LabelInstance& l) {
    const auto key = std::make_pair(l.string, l.layerName ? *l.layerName : std::string());
    auto found = labelMeshes_.find(key);
    if (found == labelMeshes_.end()) {
      const LabelString& string = strings_->strings()[l.string];
      GltfMesh mesh;
      LabelMesh one;
      one.layers.push_back(LabelLayer{l.layerName, static_cast<float>(kTextThickness),
                                      string.points, string.ringStart, string.triangles});
      addLabels(mesh, one, 1.0);
      // The string's ems stay ems; its thickness is in database units.
      for (GltfPrimitive& primitive : mesh.primitives) {
        for (std::size_t i = 2; i < primitive.positions.size(); i += 3) {
          primitive.positions[i] = static_cast<float>(primitive.positions[i] / r_.userUnit);
        }
      }
      const std::string& text =
          l.string < stringTexts_.size() ? stringTexts_[l.string] : key.second;
      const std::int64_t index = addMesh(text, mesh);
      found = labelMeshes_.emplace(key, index).first;
    }
    const double u = 1 / r_.userUnit;
    const Affine a{l.xx * u, l.yx * u, l.xy * u, l.yy * u, l.dx * u, l.dy * u};
    Placing p = placingOf(a);
    p.z = (static_cast<double>(l.height) - kTextThickness) * u;
    return {found->second, p, l.string < stringTexts_.size() ? &stringTexts_[l.string] : nullptr};
  }

  // What `cell` gives, with `placed` its placements of structures that draw.
  Drawn drawnOf(const std::string& name, GltfMesh& mesh, std::vector<Placed> placed,
                const std::unordered_map<const Cell*, Drawn>& results,
                std::vector<LabelNode> labels = {}) {
    Drawn d;
    d.triangles = mesh.triangleCount();
    d.mesh = addMesh(name, mesh);
    d.nodes = 1 + labels.size();
    d.labels = std::move(labels);
    d.instances = d.mesh >= 0 ? 1 : 0;
    for (const Placed& p : placed) {
      const Drawn& child = results.at(p.cell);
      const std::uint64_t n = p.count();
      d.nodes =
          saturatedSum(d.nodes, saturatedSum(p.array ? 1 : 0, saturatedProduct(n, child.nodes)));
      d.instances = saturatedSum(d.instances, saturatedProduct(n, child.instances));
      d.triangles = saturatedSum(d.triangles, saturatedProduct(n, child.triangles));
    }
    d.placed = std::move(placed);
    return d;
  }

  bool labelNodes() const { return strings_ && labelNodes_; }
  // Labels as nodes, of the strings that `uses` says are drawn at least twice in the file.
  void setLabelNodes(bool nodes, std::unordered_map<std::string, std::uint64_t> uses,
                     std::unordered_map<const Cell*, std::uint64_t> placements) {
    labelNodes_ = nodes;
    labelUses_ = std::move(uses);
    cellPlacements_ = std::move(placements);
  }

  std::uint64_t materialOf(const std::string* layerName) {
    const std::string name = layerName ? *layerName : std::string();
    if (const auto found = materialIndex_.find(name); found != materialIndex_.end()) {
      return found->second;
    }
    const LayerDef* def = nullptr;
    for (const LayerDef& layer : r_.layers.layers()) {
      if (layer.name == name) {
        def = &layer;
        break;
      }
    }
    const auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 1.0); };
    const double red = def ? unit(def->red) : 0.5;
    const double green = def ? unit(def->green) : 0.5;
    const double blue = def ? unit(def->blue) : 0.5;
    const double alpha = def ? 1 - unit(def->filter) : 1;
    const bool metal = def && def->metal != 0;
    std::string& out = materials_;
    if (!materialIndex_.empty()) out.push_back(',');
    out += "{\"name\":";
    appendJsonString(out, name);
    out += ",\"pbrMetallicRoughness\":{\"baseColorFactor\":";
    appendNumbers(out, {red, green, blue, alpha});
    out += metal ? ",\"metallicFactor\":1,\"roughnessFactor\":0.35}"
                 : ",\"metallicFactor\":0,\"roughnessFactor\":0.8}";
    if (alpha < 1) out += ",\"alphaMode\":\"BLEND\"";
    out += ",\"doubleSided\":true}";
    const std::uint64_t index = materialIndex_.size();
    materialIndex_.emplace(name, index);
    return index;
  }

  // --- Nodes ---

  struct Node {
    const std::string* name = nullptr;
    std::int32_t column = -1;  // an array's instance: its column and row; -1: none
    std::int32_t row = 0;
    bool group = false;  // an array's node, "NAME[CxR]"
    std::int64_t mesh = -1;
    Placing placing;
    std::vector<std::uint32_t> children;
    // A line of a lattice's instances, "NAME[*,j]" (a row) or "NAME[i,*]" (a column); -1: none.
    std::int32_t line = -1;
    bool lineIsRow = true;
  };

  // The node tree of `top` (placed at `topDrawn`), below the root.
  void addTree(const Cell& top, const Drawn& topDrawn,
               const std::unordered_map<const Cell*, Drawn>& results) {
    nodes_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(topDrawn.nodes, 1u << 20)));
    nodes_.push_back(Node{});  // the root
    nodes_[0].children.push_back(1);
    nodes_.push_back(Node{&top.name(), -1, 0, false, topDrawn.mesh, {}, {}});
    std::vector<std::pair<const Drawn*, std::uint32_t>> stack{{&topDrawn, 1}};
    const auto add = [&](std::uint32_t parent, Node node) {
      const auto index = static_cast<std::uint32_t>(nodes_.size());
      nodes_.push_back(std::move(node));
      nodes_[parent].children.push_back(index);
      return index;
    };
    while (!stack.empty()) {
      const auto [drawn, index] = stack.back();
      stack.pop_back();
      for (const LabelNode& label : drawn->labels) {
        add(index, Node{label.text, -1, 0, false, label.mesh, label.placing, {}});
      }
      for (const Placed& p : drawn->placed) {
        const Drawn& child = results.at(p.cell);
        const std::string* name = &p.cell->name();
        if (!p.array) {
          const std::uint32_t at = add(index, Node{name, -1, 0, false, child.mesh, p.origin, {}});
          if (child.hasChildren()) stack.emplace_back(&child, at);
          continue;
        }
        Node group{name, p.columns, p.rows, true, -1, {}, {}};
        const std::uint32_t groupIndex = add(index, std::move(group));
        for (std::int32_t j = 0; j < p.rows; ++j) {
          for (std::int32_t i = 0; i < p.columns; ++i) {
            const std::uint32_t at =
                add(groupIndex, Node{name, i, j, false, child.mesh, p.at(i, j), {}});
            if (child.hasChildren()) stack.emplace_back(&child, at);
          }
        }
      }
    }
  }

  // One node per mesh below the root, its placements in the top's coordinates as instances.
  // Where the placements of a node form a lattice (an array, or placements that repeat one row
  // or column), they are written as its lines instead: see addLines.
  void addInstances(const Drawn& topDrawn, const std::unordered_map<const Cell*, Drawn>& results) {
    std::vector<std::vector<Placing>> placings = placingsByMesh(topDrawn, results);
    nodes_.push_back(Node{});  // the root
    for (std::size_t m = 0; m < placings.size(); ++m) addMeshInstances(m, placings[m]);
    counts_.instanced = true;
  }

  // Each mesh's placements in the top's coordinates.
  std::vector<std::vector<Placing>> placingsByMesh(
      const Drawn& topDrawn, const std::unordered_map<const Cell*, Drawn>& results) const {
    std::vector<std::vector<Placing>> placings(meshCount_);
    std::vector<std::pair<const Drawn*, Affine>> stack{{&topDrawn, Affine{}}};
    while (!stack.empty()) {
      const auto [drawn, world] = stack.back();
      stack.pop_back();
      if (drawn->mesh >= 0)
        placings[static_cast<std::size_t>(drawn->mesh)].push_back(placingOf(world));
      for (const Placed& p : drawn->placed) {
        const Drawn& child = results.at(p.cell);
        for (std::int32_t j = 0; j < p.rows; ++j) {
          for (std::int32_t i = 0; i < p.columns; ++i) {
            const Affine placed = compose(world, affineOf(p.at(i, j)));
            if (child.placed.empty()) {
              placings[static_cast<std::size_t>(child.mesh)].push_back(placingOf(placed));
            } else {
              stack.emplace_back(&child, placed);
            }
          }
        }
      }
    }
    return placings;
  }

  // The nodes of mesh `m` placed as `list` (given back): one for each turn, magnification and
  // mirror that the mesh is placed with (a placer's four orientations, an array's one), the
  // instances moving it, or its lines.
  void addMeshInstances(std::size_t m, std::vector<Placing>& list) {
    std::map<std::tuple<double, double, bool>, std::vector<Placing>> classes;
    for (Placing& p : list) {
      const double quarter = std::round(p.angle / 90) * 90;
      if (std::fabs(p.angle - quarter) < 1e-9) p.angle = quarter == 0 ? 0 : quarter;
      if (p.angle <= -180) p.angle += 360;
      if (p.angle > 180) p.angle -= 360;
      classes[{p.angle, p.mag, p.mirrored}].push_back(p);
    }
    std::vector<Placing>().swap(list);
    for (auto& [key, members] : classes) {
      const auto [angle, mag, mirrored] = key;
      if (addLines(m, members, {0, 0, angle, mag, mirrored})) continue;
      nodes_[0].children.push_back(static_cast<std::uint32_t>(nodes_.size()));
      Node node{meshNames_[m], -1, 0, false, static_cast<std::int64_t>(m), {}, {}};
      if (members.size() == 1) {
        node.placing = members.front();
      } else {
        node.placing = {0, 0, angle, mag, mirrored};
        instanceNodes_.emplace(nodes_.size(), addInstanceAccessors(members, node.placing));
        counts_.instances += members.size() - 1;  // the node counts the first
      }
      nodes_.push_back(std::move(node));
    }
  }

  // The `members` of mesh `m` below a node turned, magnified and mirrored as `common`, as the
  // lines of a lattice where they form one: in the node's own axes, every row (or every column)
  // holds the same offsets from its first instance. Each line is then a node at its first
  // instance (exact JSON numbers), all of them sharing one accessor of the offsets, so the file
  // grows with columns + rows and not with their product. Written only where the lines cost
  // less than an instance each (a node's JSON, about 150 bytes, against 12 bytes an instance).
  // Whether it wrote them.
  bool addLines(std::size_t m, const std::vector<Placing>& members, const Placing& common) {
    if (members.size() < 4) return false;
    std::vector<LocalPlacing> local(members.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
      const auto [u, v] = localOf(members[k], common);
      local[k] = {u, v, k};
    }
    const std::size_t n = members.size();
    const std::size_t byColumns = lineLength(local, false);
    std::size_t length = lineLength(local, true);  // `local` stays sorted by rows
    bool rows = true;
    // Fewer lines of the two where both are lattices; a row where one line is a whole lattice.
    if (byColumns > length) {
      length = lineLength(local, false);
      rows = false;
    }
    if (length == 0 || 12 * n <= 12 * length + 150 * (n / length)) return false;
    std::vector<std::array<double, 2>> offsets(length);
    for (std::size_t k = 0; k < length; ++k) {
      offsets[k] = {local[k].u - local[0].u, local[k].v - local[0].v};
    }
    const std::string attributes = addTranslations(offsets);
    for (std::size_t start = 0, line = 0; start < n; start += length, ++line) {
      nodes_[0].children.push_back(static_cast<std::uint32_t>(nodes_.size()));
      Node node{meshNames_[m], -1, 0, false, static_cast<std::int64_t>(m), common, {}};
      node.line = static_cast<std::int32_t>(line);
      node.lineIsRow = rows;
      node.placing.x = members[local[start].member].x;
      node.placing.y = members[local[start].member].y;
      instanceNodes_.emplace(nodes_.size(), attributes);
      nodes_.push_back(std::move(node));
    }
    counts_.instances += n - n / length;  // each node counts one
    return true;
  }

  void nameMesh(std::int64_t mesh, const std::string* name) {
    if (mesh < 0) return;
    meshNames_.resize(static_cast<std::size_t>(mesh) + 1, nullptr);
    meshNames_[static_cast<std::size_t>(mesh)] = name;
  }

  GltfDocument finish(const std::string& topName) {
    GltfDocument doc;
    const bool compressed = r_.compressed && meshCount_ > 0;
    std::string& json = doc.json;
    writeHead(json, topName, compressed);
    json += ",\"nodes\":[";
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      if (n > 0) json.push_back(',');
      writeNode(json, n);
      if (nodes_[n].mesh >= 0) ++counts_.meshNodes;
    }
    json.push_back(']');
    if (meshCount_ > 0) writeMeshes(doc, compressed);
    counts_.nodes = nodes_.size();
    counts_.instances += counts_.meshNodes;
    doc.counts = counts_;
    return doc;
  }

  GltfCounts& counts() { return counts_; }
  std::uint64_t meshCount() const { return meshCount_; }

 private:
  // The document's asset, the extensions it uses and its one scene.
  void writeHead(std::string& json, const std::string& topName, bool compressed) const {
    json += "{\"asset\":{\"version\":\"2.0\",\"generator\":";
    appendJsonString(json, r_.generator);
    json += "}";
    const bool instancing = counts_.instanced && !instanceNodes_.empty();
    if (instancing || compressed) {
      json += ",\"extensionsUsed\":[";
      if (instancing) json += "\"EXT_mesh_gpu_instancing\"";
      if (instancing && compressed) json.push_back(',');
      if (compressed) json += "\"EXT_meshopt_compression\"";
      json.push_back(']');
    }
    if (compressed) json += ",\"extensionsRequired\":[\"EXT_meshopt_compression\"]";
    json += ",\"scene\":0,\"scenes\":[{\"name\":";
    appendJsonString(json, topName);
    json += ",\"nodes\":[0]}]";
  }

  // The meshes, materials, accessors and buffer views, and the buffer's bytes: the vertices,
  // the indices, then each instance attribute in a view of its own.
  void writeMeshes(GltfDocument& doc, bool compressed) {
    doc.json += ",\"meshes\":[" + meshes_ + "],\"materials\":[" + materials_ + "],\"accessors\":[" +
                accessors_ + "],\"bufferViews\":[";
    std::uint64_t offset = 0;
    doc.bin.reserve(compressed ? positions_.size() / 2 : positions_.size() + indices_.size());
    writeView(doc, offset, positions_, ",\"byteStride\":12,\"target\":34962", 12,
              MeshoptMode::Attributes, compressed);
    writeView(doc, offset, indices_, ",\"target\":34963", 4, MeshoptMode::Triangles, compressed);
    for (std::string& v : instanceViews_) {
      writeView(doc, offset, v, "", 12, MeshoptMode::Attributes, compressed);
    }
    doc.json.push_back(']');
    if (compressed) doc.decompressedBytes = offset;
  }

  // The view of `data` at `offset` in the views' bytes (moved past it), `data` moved to the
  // buffer. Compressed, the view names the fallback buffer (1) at its place there, and its
  // compressed bytes in the file's buffer (0).
  static void writeView(GltfDocument& doc, std::uint64_t& offset, std::string& data,
                        const char* rest, std::size_t stride, MeshoptMode mode, bool compressed) {
    std::string& json = doc.json;
    if (offset > 0) json.push_back(',');
    json += compressed ? "{\"buffer\":1,\"byteOffset\":" : "{\"buffer\":0,\"byteOffset\":";
    appendInt(json, offset);
    json += ",\"byteLength\":";
    appendInt(json, data.size());
    json += rest;
    offset += data.size();
    if (compressed) {
      const std::string packed = meshoptCompressed(data, stride, mode);
      json += ",\"extensions\":{\"EXT_meshopt_compression\":{\"buffer\":0,\"byteOffset\":";
      appendInt(json, doc.bin.size());
      json += ",\"byteLength\":";
      appendInt(json, packed.size());
      json += ",\"byteStride\":";
      appendInt(json, stride);
      json += ",\"count\":";
      appendInt(json, data.size() / stride);
      json += ",\"mode\":\"";
      json += meshoptModeName(mode);
      json += "\"}}";
      doc.bin += packed;
      doc.bin.append((4 - doc.bin.size() % 4) % 4, '\0');
    } else {
      doc.bin += data;
    }
    std::string().swap(data);
    json.push_back('}');
  }

  std::uint64_t addAccessor(std::uint64_t view, std::uint64_t offset, int componentType,
                            std::uint64_t count, const char* type, const std::string& bounds) {
    if (accessorCount_ > 0) accessors_.push_back(',');
    accessors_ += "{\"bufferView\":";
    appendInt(accessors_, view);
    accessors_ += ",\"byteOffset\":";
    appendInt(accessors_, offset);
    accessors_ += ",\"componentType\":";
    appendInt(accessors_, static_cast<std::uint64_t>(componentType));
    accessors_ += ",\"count\":";
    appendInt(accessors_, count);
    accessors_ += ",\"type\":\"";
    accessors_ += type;
    accessors_ += '"';
    accessors_ += bounds;
    accessors_ += '}';
    return accessorCount_++;
  }

  static void appendBytes(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
  }

  std::uint64_t addPositions(std::span<const float> positions) {
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {-low[0], -low[0], -low[0]};
    for (std::size_t i = 0; i < positions.size(); ++i) {
      low[i % 3] = std::min(low[i % 3], positions[i]);
      high[i % 3] = std::max(high[i % 3], positions[i]);
    }
    std::string bounds = ",\"min\":";
    appendNumbers(bounds, {low[0], low[1], low[2]});
    bounds += ",\"max\":";
    appendNumbers(bounds, {high[0], high[1], high[2]});
    const std::uint64_t offset = positions_.size();
    appendBytes(positions_, positions.data(), positions.size() * sizeof(float));
    return addAccessor(0, offset, 5126, positions.size() / 3, "VEC3", bounds);
  }

  // `indices` less `base`, as 16-bit indices where the `vertices` allow, each run starting on
  // four bytes.
  std::uint64_t addIndices(std::span<const std::uint32_t> indices, std::uint32_t base,
                           std::size_t vertices) {
    const std::uint64_t offset = indices_.size();
    const bool narrow = vertices <= 65535 && !r_.compressed;
    if (narrow) {
      std::vector<std::uint16_t> small(indices.size());
      for (std::size_t i = 0; i < indices.size(); ++i) {
        small[i] = static_cast<std::uint16_t>(indices[i] - base);
      }
      appendBytes(indices_, small.data(), small.size() * 2);
      if (indices_.size() % 4 != 0) indices_.append(2, '\0');
    } else {
      std::vector<std::uint32_t> wide(indices.size());
      for (std::size_t i = 0; i < indices.size(); ++i) wide[i] = indices[i] - base;
      appendBytes(indices_, wide.data(), wide.size() * 4);
    }
    return addAccessor(1, offset, narrow ? 5123 : 5125, indices.size(), "SCALAR", {});
  }

  // The instances' TRANSLATION below a node turned, magnified and mirrored as `common`: each
  // instance's place taken back through them. The attributes' JSON.
  std::string addInstanceAccessors(const std::vector<Placing>& list, const Placing& common) {
    std::vector<std::array<double, 2>> local(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) local[k] = localOf(list[k], common);
    return addTranslations(local);
  }

  // An accessor of instance translations in a node's own axes (as float32, z 0): the
  // attributes' JSON.
  std::string addTranslations(std::span<const std::array<double, 2>> local) {
    std::string data;
    data.reserve(local.size() * 12);
    for (const auto& [u, v] : local) {
      const float t[3] = {static_cast<float>(u), static_cast<float>(v), 0};
      appendBytes(data, t, sizeof t);
    }
    instanceViews_.push_back(std::move(data));
    std::string attributes = "{\"TRANSLATION\":";
    appendInt(attributes,
              addAccessor(2 + instanceViews_.size() - 1, 0, 5126, local.size(), "VEC3", {}));
    attributes.push_back('}');
    return attributes;
  }

  // A node's name: its structure's, an array's "[CxR]", an instance's "[i,j]", a line's "[*,j]"
  // or "[i,*]".
  static std::string nameOf(const Node& node) {
    std::string name = node.name ? *node.name : std::string();
    if (node.group) {
      name += "[" + std::to_string(node.column) + "x" + std::to_string(node.row) + "]";
    } else if (node.column >= 0) {
      name += "[" + std::to_string(node.column) + "," + std::to_string(node.row) + "]";
    } else if (node.line >= 0) {
      name += node.lineIsRow ? "[*," + std::to_string(node.line) + "]"
                             : "[" + std::to_string(node.line) + ",*]";
    }
    return name;
  }

  // A node's translation, rotation (about z, its angle within (-180, 180]) and scale, each
  // only where it moves, turns or scales.
  static void appendPlacing(std::string& json, const Placing& p) {
    if (p.x != 0 || p.y != 0 || p.z != 0) {
      json += ",\"translation\":";
      appendNumbers(json, {p.x, p.y, p.z});
    }
    double reduced = std::fmod(p.angle, 360.0);
    if (reduced <= -180) reduced += 360;
    if (reduced > 180) reduced -= 360;
    if (reduced != 0) {
      double c = 1, s = 0;
      cosSin(reduced / 2, c, s);
      json += ",\"rotation\":";
      appendNumbers(json, {0, 0, s, c});
    }
    if (p.mag != 1 || p.mirrored) {
      json += ",\"scale\":";
      appendNumbers(json, {p.mag, p.mirrored ? -p.mag : p.mag, 1});
    }
  }

  void writeNode(std::string& json, std::size_t n) {
    const Node& node = nodes_[n];
    json += "{\"name\":";
    if (n == 0) {
      json += "\"layrender\",\"matrix\":";
      // Database units to metres, the layout's z up to glTF's y.
      const double s = r_.metresPerUnit;
      appendNumbers(json, {s, 0, 0, 0, 0, 0, -s, 0, 0, s, 0, 0, 0, 0, 0, 1});
    } else {
      appendJsonString(json, nameOf(node));
      appendPlacing(json, node.placing);
    }
    if (node.mesh >= 0) {
      json += ",\"mesh\":";
      appendInt(json, static_cast<std::uint64_t>(node.mesh));
      if (const auto found = instanceNodes_.find(n); found != instanceNodes_.end()) {
        json +=
            ",\"extensions\":{\"EXT_mesh_gpu_instancing\":{\"attributes\":" + found->second + "}}";
      }
    }
    if (!node.children.empty()) {
      json += ",\"children\":[";
      for (std::size_t c = 0; c < node.children.size(); ++c) {
        if (c > 0) json.push_back(',');
        appendInt(json, node.children[c]);
      }
      json.push_back(']');
    }
    json.push_back('}');
  }

  const GltfRequest& r_;
  Console& console_;
  std::unique_ptr<LabelStrings> strings_;  // each distinct string laid out once
  bool labelNodes_ = false;
  std::unordered_map<std::string, std::uint64_t> labelUses_;       // by text: labels drawn
  std::unordered_map<const Cell*, std::uint64_t> cellPlacements_;  // copies of each structure
  std::deque<std::string> stringTexts_;  // by string: its text (grown at the end: stays put)
  std::map<std::pair<std::size_t, std::string>, std::int64_t> labelMeshes_;  // string, layer
  GltfCounts counts_;
  std::string meshes_;
  std::uint64_t meshCount_ = 0;
  std::vector<const std::string*> meshNames_;
  std::string materials_;
  std::unordered_map<std::string, std::uint64_t> materialIndex_;
  std::string accessors_;
  std::uint64_t accessorCount_ = 0;
  std::string positions_;
  std::string indices_;
  std::vector<std::string> instanceViews_;
  std::vector<Node> nodes_;
  std::unordered_map<std::size_t, std::string> instanceNodes_;
};

// --- The steps of a document ---

using DrawnMap = std::unordered_map<const Cell*, Drawn>;

// The structures of `top`'s tree, each after those it places, and the nodes the tree takes as
// GltfPlacements::Nodes writes it, labels included: counted before any geometry is made.
struct TreeCount {
  std::vector<const Cell*> order;
  std::unordered_map<const Cell*, std::uint64_t> nodes;  // by structure, itself included
  std::uint64_t total = 0;
};

TreeCount countTree(const Cell& top, const CellLibrary& library) {
  TreeCount tree;
  tree.total = bottomUp<std::uint64_t>(
      top, library, tree.nodes, [&tree](const Cell& cell, auto placed) -> std::uint64_t {
        tree.order.push_back(&cell);
        std::uint64_t n = saturatedSum(1, cell.texts().size());
        for (const CellRef& ref : cell.refs()) {
          if (const std::uint64_t* child = placed(ref.cellName)) n = saturatedSum(n, *child);
        }
        for (const CellArray& array : cell.arrays()) {
          const std::uint64_t* child = placed(array.cellName);
          if (!child || array.columns <= 0 || array.rows <= 0) continue;
          const auto count =
              static_cast<std::uint64_t>(array.columns) * static_cast<std::uint64_t>(array.rows);
          n = saturatedSum(n, saturatedSum(1, saturatedProduct(count, *child)));
        }
        return n;
      });
  return tree;
}

// Whether the placements are written as instances: when asked, and past kMostGltfNodes nodes
// (with a notice).
bool writesInstances(const Cell& top, const GltfRequest& request, std::uint64_t treeNodes,
                     Console& console) {
  if (request.placements == GltfPlacements::Instances) return true;
  if (treeNodes < kMostGltfNodes) return false;
  console.outf(
      "Notice: %s would take %s nodes, more than %s: its placements are written as "
      "instances (EXT_mesh_gpu_instancing, which three.js reads and Blender 3.4 does not).\n",
      top.name().c_str(), withThousands(treeNodes).c_str(), withThousands(kMostGltfNodes).c_str());
  return true;
}

// The labels each string draws as placed (by text), and the copies of each structure.
struct LabelCensus {
  std::unordered_map<std::string, std::uint64_t> uses;
  std::unordered_map<const Cell*, std::uint64_t> placements;
};

// As nodes, each label of a string drawn more than once places the mesh of its string; as
// instances, the labels are in the meshes. The census of `tree`, from the top down.
LabelCensus countLabels(const Cell& top, const CellLibrary& library, const TreeCount& tree) {
  LabelCensus census{{}, {{&top, 1}}};
  for (auto it = tree.order.rbegin(); it != tree.order.rend(); ++it) {
    const Cell& cell = **it;
    const std::uint64_t n = census.placements[&cell];
    for (const TextLabel& label : cell.texts()) {
      if (label.text) {
        std::uint64_t& u = census.uses[label.text->substr(0, label.text->find('\0'))];
        u = saturatedSum(u, n);
      }
    }
    const auto place = [&](const std::string* name, std::uint64_t count) {
      const Cell* child = name && *name != cell.name() ? library.findCell(name) : nullptr;
      if (child && tree.nodes.contains(child)) {
        std::uint64_t& p = census.placements[child];
        p = saturatedSum(p, saturatedProduct(n, count));
      }
    };
    for (const CellRef& ref : cell.refs()) place(ref.cellName, 1);
    for (const CellArray& array : cell.arrays()) {
      if (array.columns > 0 && array.rows > 0) {
        place(array.cellName,
              static_cast<std::uint64_t>(array.columns) * static_cast<std::uint64_t>(array.rows));
      }
    }
  }
  return census;
}

// What each structure gives the document, made once, after those it places.
class Structures {
 public:
  Structures(Builder& builder, const GltfRequest& request) : builder_(builder), r_(request) {}

  const Drawn& of(const Cell& cell) {
    return bottomUp<Drawn>(cell, r_.library, results_,
                           [this](const Cell& c, auto placed) { return make(c, placed); });
  }

  // The top cut by a window: the shapes and labels of `plan` and the placements it keeps
  // whole, each of those structures made whole.
  Drawn ofWindow(const Cell& top, const WindowPlan& plan) {
    const auto drawing = [&](const std::string* name) -> const Cell* {
      const Cell* cell = r_.library.findCell(name);
      if (!cell || cell == &top) return nullptr;
      return of(*cell).draws() ? cell : nullptr;
    };
    std::vector<Placed> list = placementsOf(plan, r_.userUnit, drawing);
    std::vector<LabelNode> labels;
    GltfMesh mesh = builder_.meshOf(top, &plan.inside, &plan.crossing, &plan.texts,
                                    builder_.labelNodes() ? &labels : nullptr);
    return finish(top, mesh, std::move(list), std::move(labels));
  }

  const DrawnMap& results() const { return results_; }

 private:
  // `cell` with `placed` giving what the structures it names give (as bottomUp asks).
  template <class PlacedOf>
  Drawn make(const Cell& cell, PlacedOf placed) {
    std::vector<LabelNode> labels;
    GltfMesh mesh = builder_.meshOf(cell, r_.grid.find(cell), nullptr, nullptr,
                                    builder_.labelNodes() ? &labels : nullptr);
    const auto drawing = [&](const std::string* name) -> const Cell* {
      const Drawn* child = placed(name);
      return child && child->draws() ? r_.library.findCell(name) : nullptr;
    };
    std::vector<Placed> list =
        placementsOf(cell, r_.grid.findPlacements(cell), r_.userUnit, drawing);
    return finish(cell, mesh, std::move(list), std::move(labels));
  }

  Drawn finish(const Cell& cell, GltfMesh& mesh, std::vector<Placed> list,
               std::vector<LabelNode> labels) {
    Drawn d = builder_.drawnOf(cell.name(), mesh, std::move(list), results_, std::move(labels));
    builder_.nameMesh(d.mesh, &cell.name());
    return d;
  }

  Builder& builder_;
  const GltfRequest& r_;
  DrawnMap results_;
};

// What the top gives, whole or through the request's window; none after the window's error.
std::optional<Drawn> drawnTop(const Cell& top, const GltfRequest& request, Structures& structures,
                              Console& console) {
  if (!request.window) return structures.of(top);
  const WindowPlan plan = planWindow(top, request.library, request.grid, *request.window);
  if (plan.error) {
    console.errf("Error: In %s, %s; nothing written.\n", top.name().c_str(), plan.error->c_str());
    return std::nullopt;
  }
  return structures.ofWindow(top, plan);
}

// Whether a document holds the instances of `topDrawn`; else the error.
bool instancesFit(const Cell& top, const Drawn& topDrawn, Console& console) {
  if (topDrawn.instances <= kMostGltfInstances) return true;
  console.errf(
      "Error: %s places its structures %s times, more than the %s instances a glTF file "
      "holds here; --window draws a part of it.\n",
      top.name().c_str(), withThousands(topDrawn.instances).c_str(),
      withThousands(kMostGltfInstances).c_str());
  return false;
}

}  // namespace

std::optional<GltfDocument> buildGltf(const Cell& top, const GltfRequest& request,
                                      Console& console) {
  Builder builder(request, console);
  const TreeCount tree = countTree(top, request.library);
  // Past kMostGltfNodes the placements are instances, and the labels are drawn in the meshes.
  const bool instanced = writesInstances(top, request, tree.total, console);
  LabelCensus census = !instanced && request.labelFont ? countLabels(top, request.library, tree)
                                                       : LabelCensus{{}, {{&top, 1}}};
  builder.setLabelNodes(!instanced, std::move(census.uses), std::move(census.placements));

  Structures structures(builder, request);
  const std::optional<Drawn> topDrawn = drawnTop(top, request, structures, console);
  if (!topDrawn || (instanced && !instancesFit(top, *topDrawn, console))) return std::nullopt;
  if (instanced) {
    builder.addInstances(*topDrawn, structures.results());
  } else {
    builder.addTree(top, *topDrawn, structures.results());
  }
  builder.counts().placedTriangles = topDrawn->triangles;
  return builder.finish(top.name());
}

std::string gltfJson(const GltfDocument& document, const std::string& binUri) {
  std::string json = document.json;
  if (!document.bin.empty()) {
    json += ",\"buffers\":[{\"byteLength\":";
    appendInt(json, document.bin.size());
    if (!binUri.empty()) {
      json += ",\"uri\":";
      appendJsonString(json, binUri);
    }
    json += "}";
    if (document.decompressedBytes > 0) {
      json += ",{\"byteLength\":";
      appendInt(json, document.decompressedBytes);
      json += ",\"extensions\":{\"EXT_meshopt_compression\":{\"fallback\":true}}}";
    }
    json += "]";
  }
  json += "}";
  return json;
}

std::string glbBytes(const GltfDocument& document) {
  std::string json = gltfJson(document);
  json.append((4 - json.size() % 4) % 4, ' ');
  const auto word = [](std::string& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff),
                           static_cast<char>((v >> 24) & 0xff)};
    out.append(bytes, 4);
  };
  const std::size_t total =
      12 + 8 + json.size() + (document.bin.empty() ? 0 : 8 + document.bin.size());
  std::string out;
  out.reserve(total);
  out += "glTF";
  word(out, 2);
  word(out, static_cast<std::uint32_t>(total));
  word(out, static_cast<std::uint32_t>(json.size()));
  out += "JSON";
  out += json;
  if (!document.bin.empty()) {
    word(out, static_cast<std::uint32_t>(document.bin.size()));
    out.append("BIN\0", 4);
    out += document.bin;
  }
  return out;
}
