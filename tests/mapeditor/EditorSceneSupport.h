#pragma once
// What a test of the editor scene undoes at its end: the shown chunks, the scene objects handed to the
// models, the map, the object pool and the frame's input hooks.

#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"

namespace VorlinMapEditor::testing {

inline void ClearEditorScene() {
    MapEditorAreaShowCtrl::Instanc().RemoveAllAreas();
    MapEditorCtrl blank;
    blank.SetAllImageToModel();
    blank.SetAllRootToModel();
    MapEditorModel::CleanModel();
    MapEditorObjPool::DisposeClass();
    MapEditorCtrl::inputHooks = {};
}

}  // namespace VorlinMapEditor::testing
