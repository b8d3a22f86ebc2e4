#pragma once

#include "core/parameter_set.h"
#include "core/shading.h"

#include <string_view>

namespace potential {

struct CanvasSize {
    int width = 0;
    int height = 0;
};

// What a render pass needs of the window system. The dialog supplies these
// through Qt; tests supply a recording fake.
class RenderHost {
public:
    virtual ~RenderHost() = default;

    // Moves the field texts into the parameter set and validates them; false
    // when a field was rejected (the user has then been told).
    virtual bool SaveAndValidate() = 0;
    // The parameter set as the last successful save left it.
    virtual const ParameterSet& Parameters() const = 0;
    // Whether the canvas control exists.
    virtual bool FindCanvas() = 0;
    // The canvas's client size in pixels.
    virtual CanvasSize GetCanvasSize() = 0;
    // Obtains a drawing surface for the canvas; false when none can be had.
    virtual bool ObtainSurface() = 0;
    // Sets one pixel, x from the canvas's left edge and y from its top edge.
    virtual void SetPixel(int x, int y, GreyColour colour) = 0;
    virtual void ReleaseSurface() = 0;
    // Whether input for the dialog is waiting, without taking it.
    virtual bool InputPending() = 0;
    // Handles one piece of waiting input; false when the program is quitting.
    virtual bool PumpOne() = 0;
    // A message box with one OK button, modal to the dialog.
    virtual void ShowMessage(std::string_view text) = 0;
};

} // namespace potential
