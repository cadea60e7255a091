Grid of the generic rock model: 6 magnitudes, 8 distances, 5 periods, psa in g
peakgrid-table.sum
!Control-file line 3: free text
!line 4: free text
!Name of parameter file:
wna-generic-rock.params
!Stem of the table-file names:
gr
!V1, V2 (0 for either: no site factor):
 0.62 2.0
!maglow, dmag, nmag:
 4.5 0.5 6
!rlow, rhigh, ndist:
 5.0 200.0 8
!g units (0 = cm/s/s, otherwise g):
 1
!i_type_rs (0 = Sd, 1 = psv, 2 = psa):
 2
!damp, nper:
 0.05 5
!periods (negative: pgv, 0: pga, positive: oscillator period):
 -1.0
 0.0
 0.1
 1.0
 3.0
