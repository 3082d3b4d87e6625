#pragma once

namespace cutivo {

// What the diagnosis editor tells the panel that hosts it.
class MakeDiagnosisDelegate {
public:
    virtual ~MakeDiagnosisDelegate() = default;
    // The editor's height changed to `height` points.
    virtual void didUpdateHeight(int height) = 0;
    // A diagnosis was written; the host reloads the mole's checkups.
    virtual void didSubmitDiagnosis() = 0;
};

} // namespace cutivo
