; nested_tests.yar: picks a shipping rate from weight, zone and options.
;
; A tree of tests with else branches several levels deep: every test jumps
; forward over the code for the case that does not hold, and every branch
; ends with a jump to the end of its test. The zones of light parcels form
; an else-if chain whose branches share one end label.

Let, weight, %1%
Let, zone, %2%
Let, express, %3%
Let, rate, 0
Let, note, standard

IfLe, weight, 0, Jump, bad_weight
    IfGt, weight, 30, Jump, heavy
        ; light parcels
        IfNe, zone, 1, Jump, light_not_zone1
            Let, rate, 6
            Jump, light_done
        light_not_zone1:
        IfNe, zone, 2, Jump, light_far
            Let, rate, 9
            Jump, light_done
        light_far:
            Let, rate, 14
            Let, note, light, far zone
        light_done:
        IfNe, express, yes, Jump, no_express
            Add, rate, 5
            Let, note, %note%, express
        no_express:
        Jump, weight_done
    heavy:
        ; heavy parcels go by freight
        IfGe, weight, 100, Jump, freight
            Let, rate, 40
            IfEq, zone, 1, Jump, heavy_near
                Add, rate, 20
                Let, note, heavy, far zone
                Jump, heavy_done
            heavy_near:
                Let, note, heavy
            heavy_done:
            Jump, weight_done
        freight:
            Let, rate, %weight%
            Multiply, rate, 2
            Let, note, freight
            IfNe, express, yes, Jump, weight_done
                Say, Freight cannot go express.
                Let, note, freight (no express)
    weight_done:
    Message, okcancel, Shipping, %weight% kg to zone %zone%: %rate% (%note%)
    IfEq, ERRORLEVEL, 2, Quit, 1
    Quit
bad_weight:
Say, The weight must be above 0.
Quit, 2
