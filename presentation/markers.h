#pragma once
// The battle's marker objects, alive while a world is loaded: the ground
// marker elements, the factory that makes them, the soldier markers and the
// order markers. Each is drawn and updated through the lists.
#include "environment/render_list.h"
#include "environment/update_list.h"

class MarkerElementController : public Renderable, public Updateable {
public:
    MarkerElementController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

class MarkerFactory : public Renderable, public Updateable {
public:
    MarkerFactory();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

class SoldierDataGraphicsController : public Renderable, public Updateable {
public:
    SoldierDataGraphicsController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

class OrderMarkersClass : public Renderable, public Updateable {
public:
    OrderMarkersClass();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

// Created by LoadWorld, deleted by UnloadWorld; null otherwise.
extern MarkerElementController* TheMarkerElementController;
extern MarkerFactory* TheMarkerFactory;
extern SoldierDataGraphicsController* TheSoldierDataGraphicsController;
extern OrderMarkersClass* TheOrderMarkers;
