Tables of pgv, pga, psa (5%, in g) for M 5-7 at 10-100 km on WNA generic rock
peakgrid.sum
!Line 1 above: title. Line 2: summary file. Lines 3 to 5: free text, echoed.
!Every "!" line of this file is one fixed line: the program passes over it
!Line 6 below: the parameter file
../examples/wna-generic-rock.params
!Line 8 below: stem of the table names (its first 4 characters are used)
wna
!Line 10 below: V1, V2 in m/s for the site factor (0 for either: no factor)
 0.0 0.0
!Line 12 below: maglow, dmag, nmag
 5.0 1.0 3
!Line 14 below: rlow, rhigh (km), ndist
 10.0 100.0 3
!Line 16 below: 0 = accelerations in cm/s/s, otherwise in g
 1
!Line 18 below: i_type_rs, the response value of the tables: 0 = Sd, 1 = psv, 2 = psa
 2
!Line 20 below: damp, nper (number of table lines that follow line 21)
 0.05 4
!Lines 22 on: one table each: -1 = pgv, 0 = pga, otherwise the oscillator period (s)
 -1.0
 0.0
 0.2
 1.0
