#pragma once

#include <QList>

namespace cutivo {

class Mole;

// What the mole list tells the molebox it sits in.
class MoleListDelegate {
public:
    virtual ~MoleListDelegate() = default;

    // The doctor chose a mole: a row of the mole table, a marker on the body map or a pending
    // case (which names its checkup's mole). The list's selectedMole() is already that mole.
    // Choosing the mole that is already selected does not call this.
    virtual void didSelectMole(Mole* mole) = 0;

    // A mole was added, relocated or deleted and saved. The list has already read the moles
    // from the store again and shows `moleList`; the parent takes it as its own list (calling
    // setMoleList with it again is harmless) and selects its default mole.
    virtual void moleListDidModify(const QList<Mole*>& moleList) = 0;

    // "Back" with the body map at its normal size: the list has released its body map; the
    // parent leaves the molebox.
    virtual void moleListDidSelectBack() = 0;

    // The body map grew for placing or moving a marker (true) or went back to its normal size
    // (false). The parent may give the list more room meanwhile.
    virtual void moleListDidChangeMapSize(bool enlarged) { (void)enlarged; }
};

} // namespace cutivo
