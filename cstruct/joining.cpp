// Fragment joining and chain stripping. Fragments attach by labels: the caller marks attachment atoms in both
// tables with equal non-zero AtFlag values; atoms with AtFlag 0 are ordinary atoms.
#include <algorithm>
#include <array>

#include "cstruct/QEN_cstruct.h"

namespace qen {

void TCTab::JoinFragment(const TCTab& CTabSource) {
  // Work on a copy: the source stays as it is, also when it is this very table.
  TCTab frag(nullptr);
  frag.Clear();
  frag.CopyFrom(CTabSource);
  const int n = FNumValidAtoms;
  const int m = frag.FNumValidAtoms;

  // Fragment atom -> atom of this table. A labelled atom fuses with the highest-numbered atom of this table
  // that carries its label; an unlabelled atom, or one whose label this table lacks, is appended.
  std::array<int, MaxAtoms + 1> map{};
  int next = n;
  for (int a = 1; a <= m; ++a) {
    const std::uint8_t label = frag.FAtomEntries[a].AtFlag;
    int fused = 0;
    if (label != 0)
      for (int i = 1; i <= n; ++i)
        if (FAtomEntries[i].AtFlag == label) fused = i;
    map[a] = fused != 0 ? fused : ++next;
  }
  // A join that would pass 63 atoms is refused whole: the table stays as it was.
  if (next > MaxAtoms) return;

  // Renumber the copy's bonds; a partner that names no atom of the fragment is dropped.
  for (int a = 1; a <= m; ++a) {
    CTElem& e = frag.FAtomEntries[a];
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = e.ConnTo[j];
      if (p == 0) continue;
      if (p > m) {
        e.ConnTo[j] = 0;
        e.TypConn[j] = 0;
        e.BondStereo[j] = 0;
      } else {
        e.ConnTo[j] = static_cast<std::uint8_t>(map[p]);
      }
    }
  }

  for (int a = 1; a <= m; ++a) {
    const int c = map[a];
    CTElem e = frag.FAtomEntries[a];
    // Two bonded fragment atoms fused onto one atom would bond it to itself: that bond is dropped.
    for (int j = 1; j <= MaxConn; ++j)
      if (e.ConnTo[j] == c) {
        e.ConnTo[j] = 0;
        e.TypConn[j] = 0;
        e.BondStereo[j] = 0;
      }
    if (c > FNumValidAtoms) {
      AddAtom(e);  // appended in numbering order, so it becomes atom c
    } else {
      CTElem& target = FAtomEntries[c];
      target.AtNum = e.AtNum;
      target.AtWeight = e.AtWeight;
      target.Charge = e.Charge;
      for (int j = 1; j <= MaxConn; ++j)
        if (e.ConnTo[j] != 0) EnterConn(c, e.ConnTo[j], e.TypConn[j]);
    }
  }
}

void TCTab::LinkFragment(const TCTab& CtabSource) {
  const int k = FNumValidAtoms;
  const int m = CtabSource.FNumValidAtoms;
  if (k + m > MaxAtoms) return;
  // Copy the records first: the source may be this very table.
  std::array<CTElem, MaxAtoms> records;
  for (int a = 1; a <= m; ++a) records[static_cast<std::size_t>(a - 1)] = CtabSource.FAtomEntries[a];
  FNumValidAtoms = k + m;
  FUsedSlots = std::max(FUsedSlots, FNumValidAtoms);
  for (int a = 1; a <= m; ++a) {
    CTElem e = records[static_cast<std::size_t>(a - 1)];
    // Partners move up by k; one that names no atom of the fragment is dropped and the list packed.
    CTElem packed = e;
    packed.ConnTo.fill(0);
    packed.TypConn.fill(0);
    packed.BondStereo.fill(0);
    int slot = 0;
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = e.ConnTo[j];
      if (p == 0 || p > m) continue;
      ++slot;
      packed.ConnTo[slot] = static_cast<std::uint8_t>(p + k);
      packed.TypConn[slot] = e.TypConn[j];
      packed.BondStereo[slot] = e.BondStereo[j];
    }
    FAtomEntries[k + a] = packed;
  }
  // Each labelled atom of this table is bonded to every appended atom with its label. MakeConnection enters a
  // bond that one full list cannot take at neither end, so no bond is ever listed at one end only.
  for (int i = 1; i <= k; ++i) {
    const std::uint8_t label = FAtomEntries[i].AtFlag;
    if (label == 0) continue;
    for (int j = k + 1; j <= FNumValidAtoms; ++j)
      if (FAtomEntries[j].AtFlag == label) MakeConnection(i, j, 1);
  }
}

std::int32_t TCTab::FindNextEndAtom(std::int32_t AtIx) const {
  for (int k = AtIx < 1 ? 1 : AtIx; k <= FNumValidAtoms; ++k)
    if (GetNBonds(k) == 1) return k;
  return 0;
}

std::int32_t TCTab::StripfromChains() {
  bool deleted = true;
  while (deleted) {
    deleted = false;
    for (int i = 1; i <= FNumValidAtoms; ++i)
      if (GetNBonds(i) == 1) {
        DeleteAtom(i);  // the atom moved into i is examined in the next pass
        deleted = true;
      }
  }
  // A lone atom left over is no ring system: the table counts as empty.
  if (FNumValidAtoms == 1) FNumValidAtoms = 0;
  return FNumValidAtoms;
}

}  // namespace qen
