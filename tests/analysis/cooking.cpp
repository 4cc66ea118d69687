// The pot's heat-up against closed forms: no losses, and a constant loss coefficient UA, for
// which t = (m c / UA) ln((T_inf - T0) / (T_inf - T1)) with T_inf = Ta + P / UA.
#include <QtTest>

#include <cmath>

#include "analysis/Cooking.h"

using namespace orvanta::analysis;

class CookingTest : public QObject {
    Q_OBJECT

private slots:
    void heatUpAgainstClosedForms_data()
    {
        QTest::addColumn<double>("ua");
        QTest::addColumn<double>("expectedMinutes");
        // 3 kg of water, 20 to 100 C, 600 W, ambient 25 C.
        QTest::newRow("no losses") << 0.0 << 27.9;
        QTest::newRow("UA 3 W/K") << 3.0 << 34.5;
        QTest::newRow("UA 6 W/K") << 6.0 << 50.1;
    }
    void heatUpAgainstClosedForms()
    {
        QFETCH(double, ua);
        QFETCH(double, expectedMinutes);
        const double capacity = 3 * 4186.0, power = 600, ambient = 25;
        const auto loss = [&](double c) { return ua * (c - ambient); };
        const HeatUpCurve curve = IntegrateHeatUp(capacity, power, loss, 20, 100, 600);
        QVERIFY(curve.minutesToStop.has_value());
        double exact;
        if (ua == 0) {
            exact = capacity * 80 / power / 60;
        } else {
            const double tInf = ambient + power / ua;
            exact = capacity / ua * std::log((tInf - 20) / (tInf - 100)) / 60;
        }
        QVERIFY2(std::abs(*curve.minutesToStop - exact) < 1e-3,
                 qPrintable(QString::number(*curve.minutesToStop)));
        QCOMPARE(std::round(*curve.minutesToStop * 10) / 10, expectedMinutes);
        // The curve rises and ends at the boil.
        for (std::size_t i = 1; i < curve.points.size(); ++i)
            QVERIFY(curve.points[i].temperatureC > curve.points[i - 1].temperatureC);
        QCOMPARE(curve.points.back().temperatureC, 100.0);
    }

    void lossesOfTheOuterSurface()
    {
        // A 20 cm x 15 cm pot: side 0.0942478 m^2, two faces 0.0628319 m^2.
        PotOfWater pot;
        pot.diameterM = 0.2;
        pot.heightM = 0.15;
        pot.emissivity = 0;
        pot.ambientC = 25;
        QVERIFY(std::abs(PotOuterArea(pot) - 0.157079632679) < 1e-11);
        QVERIFY(std::abs(PotLossW(pot, 75) - 5.7 * 0.157079632679 * 50) < 1e-6);
        pot.windMs = 2;
        QVERIFY(std::abs(PotLossW(pot, 75) - 13.3 * 0.157079632679 * 50) < 1e-6);
        pot.windMs = 0;
        pot.emissivity = 1;
        // Black body from 348.15 K to 298.15 K: 5.670374419e-8 (348.15^4 - 298.15^4) = 384.987 W/m^2.
        QVERIFY(std::abs(PotLossW(pot, 75) - (5.7 * 50 + 384.987) * 0.157079632679) < 1e-3);
    }

    void cookOfAPot()
    {
        PotOfWater pot;  // 2 L in a 20 x 15 cm pot, still air, ambient 25, from 20 to 100
        const CookResult r = Cook(pot, 600, 1000);
        QCOMPARE(r.absorbedPowerW, 540.0);
        QVERIFY(r.minutesToBoil && r.minutesTo90C);
        // Losses only slow it: above the lossless 20.67 min (2 x 4186 x 80 / 540 s).
        QVERIFY(*r.minutesToBoil > 2 * 4186.0 * 80 / 540 / 60);
        QVERIFY(*r.minutesTo90C < *r.minutesToBoil);
        QVERIFY(r.neverBoils.empty());
        // At the stagnation temperature the losses take all of the absorbed power.
        QVERIFY(std::abs(PotLossW(pot, r.stagnationC) - 540) < 1e-6);
        QVERIFY(r.stagnationC > 100);
        // Normalised to 700 W/m^2 from 1000: (540 - loss at 75 C) x 0.7.
        QVERIFY(std::abs(r.standardCookingPowerW - (540 - PotLossW(pot, 75)) * 0.7) < 1e-9);
    }

    void aPotThatNeverBoils()
    {
        PotOfWater pot;
        pot.windMs = 5;
        const CookResult r = Cook(pot, 60, 1000);
        QVERIFY(!r.minutesToBoil);
        QVERIFY(!r.minutesTo90C);
        QVERIFY(r.neverBoils.find("below the boil") != std::string::npos);
        // The curve levels off at the plateau the losses allow, where they take the 54 W, and
        // ends once it has risen 99 % of the way there, not a day later.
        QVERIFY(std::abs(PotLossW(pot, r.stagnationC) - 54) < 1e-6);
        const double rise = r.stagnationC - pot.startC;
        const double last = r.curve.back().temperatureC, before = r.curve[r.curve.size() - 2].temperatureC;
        QVERIFY2(last >= pot.startC + 0.99 * rise && before < pot.startC + 0.99 * rise,
                 qPrintable(QString::number(last)));
        QVERIFY(r.curve.back().minutes < 24 * 60);
    }

    // Water that boils below 90 C (high up) never gets to 90 C, however much light it has.
    void boilsBelowNinety()
    {
        PotOfWater pot;
        pot.boilC = 85;
        const CookResult r = Cook(pot, 600, 1000);
        QVERIFY(r.minutesToBoil.has_value());
        QVERIFY(!r.minutesTo90C.has_value());
        // Sooner than at 100 C: 65 K instead of 80 K to rise.
        PotOfWater sea;
        QVERIFY(*r.minutesToBoil < *Cook(sea, 600, 1000).minutesToBoil);
    }

    void refusesNonsense_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("no water") << 0;
        QTest::newRow("absorptance above 1") << 1;
        QTest::newRow("start at the boil") << 2;
        QTest::newRow("negative wind") << 3;
    }
    void refusesNonsense()
    {
        QFETCH(int, field);
        PotOfWater pot;
        if (field == 0) pot.litres = 0;
        if (field == 1) pot.absorptance = 1.5;
        if (field == 2) pot.startC = 100;
        if (field == 3) pot.windMs = -1;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Cook(pot, 500, 1000));
    }
};

QTEST_APPLESS_MAIN(CookingTest)
#include "cooking.moc"
