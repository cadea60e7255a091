// An OpenQuake GMPE logic tree (NRML 0.5) over the branches of a weighted sweep: one
// gmpeModel branch set for one tectonic region type, one branch per sweep branch, each the
// table GMPE reading that branch's table:
//
//   <logicTreeBranch branchID="stressc50-akappa0p02">
//     <uncertaintyModel>[GMPETable]
//   gmpe_table = "stressc50-akappa0.02/stressc50-akappa0.02.hdf5"</uncertaintyModel>
//     <uncertaintyWeight>0.15</uncertaintyWeight>
//   </logicTreeBranch>
//
// A branch's weight is the product of the weights of its values (one per vary or pair
// line of the sweep), worked in exact decimal arithmetic, so the weights written add up
// to exactly 1 in decimal. Table paths are relative to the tree file's folder, so the
// folder can be moved with its tables.
#pragma once

#include <string>
#include <vector>

namespace oq_tree {

struct TreeBranch {
    std::string name;                  // the sweep branch (its folder)
    std::vector<std::string> weights;  // the weights of its values, as decimals
};

// A valid NRML id that says what the branch is: the branch's name with "." written "p"
// and "+" written "_" (stressc50-akappa0.02 gives stressc50-akappa0p02). Fatal when the
// name holds other characters than letters, digits and . _ + -.
std::string branch_id(const std::string& name);

// The decimal product of each branch's weights. Fatal when a weight is not a positive
// decimal number, or when the products do not add up to 1 within 1e-8; within that, the
// difference from 1 is given to the heaviest branch (the first of equal ones), so the
// decimals returned add up to exactly 1.
std::vector<std::string> branch_weights(const std::vector<TreeBranch>& branches);

// The text of the tree file: the branches in order, their tables at
// `table_paths[b]` (relative to the tree's folder, "/" between folders).
std::string logic_tree_text(const std::vector<TreeBranch>& branches,
                            const std::vector<std::string>& table_paths,
                            const std::string& tectonic_region_type);

// Reads the branch list a weighted sweep writes (sweep-expand --weights): "#" lines
// passed over, else a branch name and the weights of its values. Fatal naming the file
// and line on a line without weights, or with another count of weights than the first.
std::vector<TreeBranch> read_branch_list(const std::string& path);

}  // namespace oq_tree
